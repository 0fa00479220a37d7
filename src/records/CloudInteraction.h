#pragma once

#include "account/FirestoreDoc.h"
#include "account/ListedFields.h"

#include <QString>
#include <optional>

namespace ringlore {

// One document of users/<uid>/interactions: a note about a person, or a call ("mac_" + the
// call id for a call uploaded from this Mac). Texts as stored; dates stay stored text.
struct CloudInteraction {
    QString id;
    QString personId; // empty when it belongs to no one
    QString summary;
    QString sourceNote;
    std::optional<QString> occurredAt;
    QString channel; // "phone" for calls
    QString phoneNumber;
    QString deviceContactName;
    QString callDirection; // "incoming" or "outgoing" for calls
    bool isDeleted = false;
    std::optional<QString> createdAt;
    qint64 noteSchema = 0; // from 2 on, the person links live in linksJSON
    // The "links" array as compact JSON text; absent when there is no such array.
    std::optional<QString> linksJSON;

    // Never fails: a missing or mistyped field takes its empty value.
    static CloudInteraction fromDocument(const FirestoreDoc& doc);
    static CloudInteraction fromFields(const QString& id, const ListedFields& fields);

    bool operator==(const CloudInteraction&) const = default;
};

} // namespace ringlore
