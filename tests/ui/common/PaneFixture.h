#pragma once

#include "records/CloudPerson.h"
#include "records/CloudStoreFixture.h"
#include "records/MacContacts.h"

#include <QFile>
#include <QJsonArray>
#include <initializer_list>
#include <memory>

namespace ringlore::test {

// Typed values of a person's phones or e-mails.
inline QJsonObject entries(std::initializer_list<const char*> values)
{
    QJsonArray list;
    for (const char* value : values)
        list.append(map({{"value", text(QString::fromUtf8(value))}}));
    return {{"arrayValue", QJsonObject{{"values", list}}}};
}

// A person of the store's lists, as the panes' searches and names read one.
inline CloudPerson person(const char* id, const char* first, const char* last,
                          const char* company = "", std::initializer_list<const char*> phones = {},
                          std::initializer_list<const char*> emails = {}, bool favorite = false)
{
    CloudPerson p;
    p.id = QString::fromUtf8(id);
    p.firstName = QString::fromUtf8(first);
    p.lastName = QString::fromUtf8(last);
    p.company = QString::fromUtf8(company);
    for (const char* phone : phones)
        p.phones.append({QString::fromUtf8(phone), std::nullopt});
    for (const char* email : emails)
        p.emails.append({QString::fromUtf8(email), std::nullopt});
    p.isFavorite = favorite;
    return p;
}

// A cloud store over the fake backend, filled by the test, and a contacts map.
class PaneFixture : public CloudStoreFixture {
protected:
    void putPerson(const QString& id, const QJsonObject& fields) { put("people", id, fields); }
    void putInteraction(const QString& id, const QJsonObject& fields)
    {
        put("interactions", id, fields);
    }
    void putCommitment(const QString& id, const QJsonObject& fields)
    {
        put("commitments", id, fields);
    }

    void load()
    {
        runTask(store->reload());
        ASSERT_FALSE(store->error()) << store->error()->toStdString();
    }

    // The contacts map reading one vCard with these cards, or refused when there are none.
    std::unique_ptr<MacContacts> contacts(const QByteArray& cards = {})
    {
        auto settings = std::make_shared<Settings>(home.path() + QStringLiteral("/contacts.ini"));
        QString source;
        if (!cards.isEmpty()) {
            source = home.path() + QStringLiteral("/Contacts.vcf");
            QFile file(source);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(cards);
        }
        settings->setValue(QString::fromLatin1(MacContacts::sourceKey), source);
        auto made = std::make_unique<MacContacts>(settings, MacContacts::SourceChooser());
        runTask(made->refresh());
        return made;
    }

    static QByteArray vcard(const char* name, const char* phone)
    {
        return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:") + name + "\r\nTEL:" + phone +
               "\r\nEND:VCARD\r\n";
    }
};

} // namespace ringlore::test
