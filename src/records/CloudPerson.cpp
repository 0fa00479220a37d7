#include "records/CloudPerson.h"

#include "records/DocumentFields.h"

#include <QStringList>

namespace ringlore {

CloudPerson CloudPerson::fromDocument(const FirestoreDoc& doc)
{
    const PlainValue::Map& f = doc.fields;
    CloudPerson person;
    person.id = doc.id;
    person.firstName = textOrEmpty(f, QStringLiteral("firstName"));
    person.lastName = textOrEmpty(f, QStringLiteral("lastName"));
    person.preferredName = textOrEmpty(f, QStringLiteral("preferredName"));
    person.company = textOrEmpty(f, QStringLiteral("company"));
    person.jobTitle = textOrEmpty(f, QStringLiteral("jobTitle"));
    person.phones = LabeledEntry::listFromValue(fieldValue(f, QStringLiteral("phones")));
    person.emails = LabeledEntry::listFromValue(fieldValue(f, QStringLiteral("emails")));
    person.notes = textOrEmpty(f, QStringLiteral("notes"));
    person.isFavorite = boolOrFalse(f, QStringLiteral("isFavorite"));
    person.isDeleted = boolOrFalse(f, QStringLiteral("isDeleted"));
    person.createdAt = textField(f, QStringLiteral("createdAt"));
    person.updatedAt = textField(f, QStringLiteral("updatedAt"));
    return person;
}

QString CloudPerson::displayName() const
{
    if (!preferredName.isEmpty())
        return preferredName;
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return firstName + u' ' + lastName;
    if (!firstName.isEmpty() || !lastName.isEmpty())
        return firstName + lastName;
    if (!company.isEmpty())
        return company;
    if (!phones.isEmpty())
        return phones.first().value;
    return QStringLiteral("Unnamed");
}

QString CloudPerson::subtitle() const
{
    QStringList parts;
    const auto add = [&parts](const QString& part) {
        if (!part.isEmpty())
            parts.append(part);
    };
    add(jobTitle);
    add(company);
    if (!phones.isEmpty())
        add(phones.first().value);
    if (!emails.isEmpty())
        add(emails.first().value);
    return parts.join(QStringLiteral(" · "));
}

} // namespace ringlore
