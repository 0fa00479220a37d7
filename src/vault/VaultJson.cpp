#include "vault/VaultJson.h"

#include <QJsonDocument>

namespace ringlore::VaultJson {

QByteArray compact(const QJsonObject& object)
{
    // Outside strings compact JSON never holds a slash, so every slash is inside one.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).replace("/", "\\/");
}

std::optional<QJsonObject> parseObject(const QByteArray& utf8)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace ringlore::VaultJson
