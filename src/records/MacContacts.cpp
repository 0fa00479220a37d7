#include "records/MacContacts.h"

#include "platform/Settings.h"
#include "records/PhoneKey.h"
#include "records/VCardParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace ringlore {

namespace {

bool isReadableSource(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return info.isReadable() && info.isExecutable();
    return info.isFile() && info.isReadable();
}

QStringList vcardFiles(const QString& source)
{
    if (!QFileInfo(source).isDir())
        return {source};
    QStringList files;
    const QDir dir(source);
    const QStringList names = dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        files.append(dir.filePath(name));
    return files;
}

} // namespace

MacContacts::MacContacts(std::shared_ptr<Settings> settings, SourceChooser chooser, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_chooser(std::move(chooser))
{
}

QCoro::Task<void> MacContacts::refresh()
{
    QPointer<MacContacts> self(this);
    std::optional<QString> source = m_settings->stringValue(sourceKey);
    if (!source) {
        // Never asked: the user's choice is the answer to the access request.
        std::optional<QString> chosen;
        try {
            if (!m_chooser)
                throw std::runtime_error("no contacts source chooser");
            chosen = co_await m_chooser();
        } catch (...) {
            if (self)
                setDenied(true);
            co_return;
        }
        if (!self)
            co_return;
        source = chosen.value_or(QString());
        m_settings->setValue(sourceKey, *source);
    }
    if (!isReadableSource(*source)) {
        setDenied(true);
        co_return;
    }
    setDenied(false);
    NameMap names = co_await QtConcurrent::run(&MacContacts::loadNames, *source);
    if (self)
        setNames(std::move(names));
}

void MacContacts::openPrivacySettings()
{
    chooseAndRefresh(); // runs on by itself; the choice dialog outlives this call
}

QCoro::Task<void> MacContacts::chooseAndRefresh()
{
    if (!m_chooser)
        co_return;
    QPointer<MacContacts> self(this);
    std::optional<QString> chosen;
    try {
        chosen = co_await m_chooser();
    } catch (...) {
        co_return; // like a pane that failed to open: nothing changes
    }
    if (!self || !chosen)
        co_return;
    m_settings->setValue(sourceKey, *chosen);
    co_await refresh();
}

MacContacts::NameMap MacContacts::loadNames(const QString& source)
{
    NameMap names;
    for (const QString& path : vcardFiles(source)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            break;
        for (const VCardContact& contact : parseVCards(file.readAll()))
            addContact(contact, names);
    }
    return names;
}

void MacContacts::addContact(const VCardContact& contact, NameMap& names)
{
    const QString& name = contact.fullName.isEmpty() ? contact.organization : contact.fullName;
    if (name.isEmpty())
        return;
    for (const QString& number : contact.phones) {
        const QString key = phoneKey(number);
        if (!isIndexableKey(key) || names.contains(key))
            continue;
        names.insert(key, name);
    }
}

void MacContacts::setNames(NameMap names)
{
    m_names = std::move(names);
    emit namesChanged();
}

void MacContacts::setDenied(bool denied)
{
    m_denied = denied;
    emit deniedChanged();
}

} // namespace ringlore
