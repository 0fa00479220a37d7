#pragma once

#include "account/PlainValue.h"

#include <QString>
#include <optional>

namespace ringlore {

// Reading one field of a listed document. A value of another kind counts as missing:
// an integer is no Boolean, a double no integer, a number no text.

// The field's value when it is a non-empty text, else std::nullopt. Used for every date.
std::optional<QString> textField(const PlainValue::Map& fields, const QString& name);

// The value of the field, or nullptr when the document has none.
const PlainValue* fieldValue(const PlainValue::Map& fields, const QString& name);

// The field as a text (empty when missing), a Boolean (false) or an integer (0).
QString textOrEmpty(const PlainValue::Map& fields, const QString& name);
bool boolOrFalse(const PlainValue::Map& fields, const QString& name);
qint64 intOrZero(const PlainValue::Map& fields, const QString& name);

} // namespace ringlore
