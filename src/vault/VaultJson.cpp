#include "vault/VaultJson.h"

#include "platform/JsonParser.h"

#include <QJsonDocument>

namespace ringlore::VaultJson {

QByteArray compact(const QJsonObject& object)
{
    // Outside strings compact JSON never holds a slash, so every slash is inside one.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).replace("/", "\\/");
}

std::optional<QJsonObject> parseObject(const QByteArray& utf8)
{
    const std::optional<QJsonValue> value = JsonParser::parse(utf8);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

} // namespace ringlore::VaultJson
