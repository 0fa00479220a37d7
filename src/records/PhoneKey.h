#pragma once

#include <QString>

namespace ringlore {

// The characters of a phone number that represent a number (any script, whole
// user-perceived characters, unchanged), cut to the last ten. Calls, people and contacts
// are matched only through this key.
QString phoneKey(const QString& number);

} // namespace ringlore
