/*
 * Turns the person links of a note into the ids of linked people, puts one person's link in front,
 * and writes a links list out as compact JSON. Every field read goes through readValue, which
 * decodes values kept in their typed form before they are examined. Conversion to JSON recurses
 * through lists and maps, so a single unconvertible number anywhere fails the whole conversion.
 */
#include "records/PersonLinks.h"

#include "account/FirestoreClient.h"
#include "records/DocumentFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace ringlore {

namespace {

const QString kPersonId = QStringLiteral("personId");
const QString kRemovedAt = QStringLiteral("removedAt");

// Declared ahead because the list and map overloads below call it for each element, and it calls
// them back for nested lists and maps.
std::optional<QJsonValue> toJson(const std::optional<PlainValue>& value);

std::optional<QJsonValue> toJson(const PlainValue::List& list)
{
    QJsonArray array;
    for (const std::optional<PlainValue>& entry : list) {
        std::optional<QJsonValue> json = toJson(entry);
        // A failure deep inside, such as an infinite double, is passed straight up, so no partial
        // array is ever returned.
        if (!json)
            return std::nullopt;
        array.append(*json);
    }
    return array;
}

std::optional<QJsonValue> toJson(const PlainValue::Map& map)
{
    QJsonObject object;
    for (const auto& [key, value] : map) {
        std::optional<QJsonValue> json = toJson(value);
        if (!json)
            return std::nullopt;
        object.insert(key, *json);
    }
    return object;
}

// An empty list entry is written as null; a value kept in its typed form as what it decodes
// to (null when that is nothing).
std::optional<QJsonValue> toJson(const std::optional<PlainValue>& value)
{
    if (!value)
        return QJsonValue(QJsonValue::Null);
    switch (value->kind()) {
    case PlainValue::Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case PlainValue::Kind::Bool:
        return QJsonValue(*value->asBool());
    case PlainValue::Kind::Int:
        return QJsonValue(*value->asInt());
    case PlainValue::Kind::Double:
        // JSON has no form for NaN or infinity, so such a number makes the whole value
        // unconvertible, and linksJSONText then returns none.
        if (!std::isfinite(*value->asDouble()))
            return std::nullopt;
        return QJsonValue(*value->asDouble());
    case PlainValue::Kind::Text:
        return QJsonValue(*value->asText());
    case PlainValue::Kind::List:
        return toJson(*value->asList());
    case PlainValue::Kind::Map:
        return toJson(*value->asMap());
    case PlainValue::Kind::Typed:
        // The decoded value is converted again, so a typed value that decodes to a list or map is
        // written as that list or map.
        return toJson(FirestoreClient::decodeValue(*value->asTyped()));
    }
    return std::nullopt;
}

// The value under key as decoding reads it: a value kept in its typed form counts as the
// text it decodes to (a geo point as no value).
std::optional<PlainValue> readValue(const PersonLink& link, const QString& key)
{
    const PlainValue* value = fieldValue(link, key);
    if (!value)
        return std::nullopt;
    if (const QJsonObject* typed = value->asTyped())
        return FirestoreClient::decodeValue(*typed);
    return *value;
}

} // namespace

std::optional<QString> linkPersonId(const PersonLink& link)
{
    // A typed removedAt that decodes to no value counts as absent, so the link stays active; only
    // a present, non-null value removes it.
    const std::optional<PlainValue> removedAt = readValue(link, kRemovedAt);
    if (removedAt && !removedAt->isNull())
        return std::nullopt;
    const std::optional<PlainValue> id = readValue(link, kPersonId);
    // A personId that is not text, such as a number, gives no id, just as a missing one does.
    const QString* text = id ? id->asText() : nullptr;
    if (!text || text->isEmpty())
        return std::nullopt;
    return *text;
}

QStringList linkedPersonIds(const std::vector<PersonLink>& links)
{
    QStringList ids;
    for (const PersonLink& link : links) {
        if (std::optional<QString> id = linkPersonId(link))
            ids.append(*id);
    }
    return ids;
}

std::vector<PersonLink> primaryLinks(std::vector<PersonLink> links, const QString& personId)
{
    // Matches the first link with exactly this personId whether or not it was removed, so a
    // removed link for the person is revived rather than duplicated.
    const auto found = std::find_if(links.begin(), links.end(), [&](const PersonLink& link) {
        const std::optional<PlainValue> id = readValue(link, kPersonId);
        return id && id->asText() && *id->asText() == personId;
    });
    PersonLink primary;
    if (found != links.end()) {
        primary = std::move(*found);
        // Erasing the key, rather than setting it to null, is enough to make the link active,
        // because linkPersonId treats an absent removedAt as active.
        primary.erase(kRemovedAt);
        links.erase(found);
    } else {
        primary = {{kPersonId, personId},
                   {QStringLiteral("roles"), PlainValue::List{PlainValue("participant")}}};
    }
    // Example: links [A, B, C] with the personId of B give [B, A, C]; with an id that no link
    // carries, they give [new, A, B, C].
    links.insert(links.begin(), std::move(primary));
    return links;
}

std::optional<QString> linksJSONText(const PlainValue::List& links)
{
    const std::optional<QJsonValue> json = toJson(links);
    if (!json)
        return std::nullopt;
    // toJson on a list yields either an array value or none, so toArray loses nothing here.
    return QString::fromUtf8(QJsonDocument(json->toArray()).toJson(QJsonDocument::Compact));
}

} // namespace ringlore
