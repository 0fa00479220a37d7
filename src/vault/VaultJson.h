#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <optional>

namespace ringlore::VaultJson {

// Compact UTF-8 JSON as the phone app's writer makes it: no white space, and a backslash
// before every forward slash inside strings.
QByteArray compact(const QJsonObject& object);

// The object at the top level of UTF-8 JSON text; nothing when the text does not parse or
// holds another kind of value.
std::optional<QJsonObject> parseObject(const QByteArray& utf8);

} // namespace ringlore::VaultJson
