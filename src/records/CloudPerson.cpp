/*
 * Reads a person document into a CloudPerson and derives the two texts that lists show for it.
 * displayName picks the first non-empty name source, and subtitle joins the secondary details that
 * are present.
 */
#include "records/CloudPerson.h"

#include "records/DocumentFields.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ringlore {

CloudPerson CloudPerson::fromDocument(const FirestoreDoc& doc)
{
    return fromFields(doc.id, DecodedFields(doc));
}

CloudPerson CloudPerson::fromFields(const QString& id, const ListedFields& f)
{
    CloudPerson person;
    person.id = id;
    person.firstName = textOrEmpty(f, "firstName"_L1);
    person.lastName = textOrEmpty(f, "lastName"_L1);
    person.preferredName = textOrEmpty(f, "preferredName"_L1);
    person.company = textOrEmpty(f, "company"_L1);
    person.jobTitle = textOrEmpty(f, "jobTitle"_L1);
    person.phones = LabeledEntry::listFromValue(f.value("phones"_L1));
    person.emails = LabeledEntry::listFromValue(f.value("emails"_L1));
    person.notes = textOrEmpty(f, "notes"_L1);
    person.isFavorite = boolOrFalse(f, "isFavorite"_L1);
    person.isDeleted = boolOrFalse(f, "isDeleted"_L1);
    person.createdAt = textField(f, "createdAt"_L1);
    person.updatedAt = textField(f, "updatedAt"_L1);
    return person;
}

QString CloudPerson::displayName() const
{
    if (!preferredName.isEmpty())
        return preferredName;
    if (!firstName.isEmpty() && !lastName.isEmpty())
        return firstName + u' ' + lastName;
    // Only one of the two is set here, so plain concatenation needs no space: first "Ada" with no
    // last name gives "Ada".
    if (!firstName.isEmpty() || !lastName.isEmpty())
        return firstName + lastName;
    if (!company.isEmpty())
        return company;
    // With no name or company, the first phone's value stands in as the name.
    if (!phones.isEmpty())
        return phones.first().value;
    return "Unnamed"_L1;
}

QString CloudPerson::subtitle() const
{
    QStringList parts;
    // Empty parts are dropped, so separators never double: job title empty, company "Studio",
    // first phone "555-0100" gives "Studio · 555-0100".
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
