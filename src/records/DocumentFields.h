#pragma once

#include "account/ListedFields.h"
#include "account/PlainValue.h"

#include <QLatin1StringView>
#include <QString>
#include <optional>

namespace ringlore {

// Reading one field of a listed document, or one entry of a map value. A value of another
// kind counts as missing: an integer is no Boolean, a double no integer, a number no text.

// The value when it is a non-empty text, else std::nullopt. Used for every date.
std::optional<QString> textField(const ListedFields& fields, QLatin1StringView name);
std::optional<QString> textField(const PlainValue::Map& fields, const QString& name);

// The value of the entry, or nullptr when the map has none.
const PlainValue* fieldValue(const PlainValue::Map& fields, const QString& name);

// The field as a text (empty when missing), a Boolean (false) or an integer (0).
QString textOrEmpty(const ListedFields& fields, QLatin1StringView name);
bool boolOrFalse(const ListedFields& fields, QLatin1StringView name);
qint64 intOrZero(const ListedFields& fields, QLatin1StringView name);

} // namespace ringlore
