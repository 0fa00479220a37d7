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
    // As listed, the array and map fields that hold timestamp, reference, bytes or
    // geo-point values (which `fields` gives as text or leaves out).
    QJsonObject typedComposites;

    // An array or map field's value for writing back: as in `fields`, except that timestamp,
    // reference, bytes and geo-point values in it stay typed. None when there is no field.
    std::optional<PlainValue> rewritableField(const QString& name) const;

    // Builds the record from one element of a listing's "documents" member.
    static FirestoreDoc fromJson(const QJsonObject& document);
    // The id a document of that resource name has.
    static QString idFromName(const QString& name);

    bool operator==(const FirestoreDoc& other) const = default;
};

} // namespace ringlore
