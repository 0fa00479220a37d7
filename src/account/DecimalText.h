#pragma once

#include <QStringView>
#include <optional>

namespace ringlore {

// Text that is an optional "+" or "-" followed by one or more digits 0-9 and nothing
// else, read as a signed 64-bit integer; std::nullopt for any other text or when the value
// does not fit.
std::optional<qint64> parseDecimalInteger(QStringView text);

} // namespace ringlore
