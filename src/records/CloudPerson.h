#pragma once

#include "account/FirestoreDoc.h"
#include "account/ListedFields.h"
#include "records/LabeledEntry.h"

#include <QList>
#include <QString>
#include <optional>

namespace ringlore {

// One document of users/<uid>/people, identified by id. Texts are kept exactly as stored;
// dates stay stored text.
struct CloudPerson {
    QString id;
    QString firstName;
    QString lastName;
    QString preferredName;
    QString company;
    QString jobTitle;
    QList<LabeledEntry> phones;
    QList<LabeledEntry> emails;
    QString notes;
    bool isFavorite = false;
    bool isDeleted = false;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    // Never fails: a missing or mistyped field takes its empty value.
    static CloudPerson fromDocument(const FirestoreDoc& doc);
    static CloudPerson fromFields(const QString& id, const ListedFields& fields);

    // preferredName, else first and last name, else company, else the first phone,
    // else "Unnamed".
    QString displayName() const;
    // Job title, company, first phone and first e-mail that are not empty, joined by " · ".
    QString subtitle() const;

    bool operator==(const CloudPerson&) const = default;
};

} // namespace ringlore
