#pragma once

#include "account/PlainValue.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace ringlore {

// One listed document of a collection.
struct FirestoreDoc {
    QString id;                        // last non-empty piece of the resource name
    PlainValue::Map fields;            // decoded field values
    std::optional<QString> updateTime; // the service's timestamp text, unchanged

    // Builds the record from one element of a listing's "documents" member.
    static FirestoreDoc fromJson(const QJsonObject& document);

    bool operator==(const FirestoreDoc& other) const = default;
};

} // namespace ringlore
