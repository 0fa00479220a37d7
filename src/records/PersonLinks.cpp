#include "records/PersonLinks.h"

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

std::optional<QJsonValue> toJson(const std::optional<PlainValue>& value);

std::optional<QJsonValue> toJson(const PlainValue::List& list)
{
    QJsonArray array;
    for (const std::optional<PlainValue>& entry : list) {
        std::optional<QJsonValue> json = toJson(entry);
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

// An empty list entry is written as null.
std::optional<QJsonValue> toJson(const std::optional<PlainValue>& value)
{
    if (!value || value->isNull())
        return QJsonValue(QJsonValue::Null);
    if (const bool* b = value->asBool())
        return QJsonValue(*b);
    if (const qint64* i = value->asInt())
        return QJsonValue(*i);
    if (const double* d = value->asDouble()) {
        if (!std::isfinite(*d))
            return std::nullopt;
        return QJsonValue(*d);
    }
    if (const QString* text = value->asText())
        return QJsonValue(*text);
    if (const PlainValue::List* list = value->asList())
        return toJson(*list);
    return toJson(*value->asMap());
}

} // namespace

std::optional<QString> linkPersonId(const PersonLink& link)
{
    const PlainValue* removedAt = fieldValue(link, kRemovedAt);
    if (removedAt && !removedAt->isNull())
        return std::nullopt;
    return textField(link, kPersonId);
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
    const auto found = std::find_if(links.begin(), links.end(), [&](const PersonLink& link) {
        const PlainValue* id = fieldValue(link, kPersonId);
        return id && id->asText() && *id->asText() == personId;
    });
    PersonLink primary;
    if (found != links.end()) {
        primary = std::move(*found);
        primary.erase(kRemovedAt);
        links.erase(found);
    } else {
        primary = {{kPersonId, personId},
                   {QStringLiteral("roles"), PlainValue::List{PlainValue("participant")}}};
    }
    links.insert(links.begin(), std::move(primary));
    return links;
}

std::optional<QString> linksJSONText(const PlainValue::List& links)
{
    const std::optional<QJsonValue> json = toJson(links);
    if (!json)
        return std::nullopt;
    return QString::fromUtf8(QJsonDocument(json->toArray()).toJson(QJsonDocument::Compact));
}

} // namespace ringlore
