#pragma once

#include "account/FirestoreDoc.h"
#include "account/ListedFields.h"

#include <QString>
#include <optional>

namespace ringlore {

// One document of users/<uid>/commitments: a follow-up. Texts as stored; dates stay
// stored text.
struct CloudCommitment {
    QString id;
    QString personId;
    QString title;
    QString status;    // "open", or "done" once completed
    QString direction; // who is to act: "mine" or "theirs"
    std::optional<QString> dueAt;
    QString callbackNumber;
    std::optional<QString> completedAt;
    bool isDeleted = false;
    std::optional<QString> createdAt;

    // Never fails: a missing or mistyped field takes its empty value.
    static CloudCommitment fromDocument(const FirestoreDoc& doc);
    static CloudCommitment fromFields(const QString& id, const ListedFields& fields);

    bool operator==(const CloudCommitment&) const = default;
};

} // namespace ringlore
