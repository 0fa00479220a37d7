#pragma once

#include <QString>

namespace ringlore {

// The characters of a phone number that represent a number (any script, whole
// user-perceived characters, unchanged), cut to the last ten. Calls, people and contacts
// are matched only through this key.
QString phoneKey(const QString& number);

// Every character of a text that phoneKey keeps, uncut.
QString phoneDigits(const QString& number);

// Whether a key has at least seven characters: shorter ones (short codes, emergency
// numbers) are never put in a map from key to person or name.
bool isIndexableKey(const QString& key);

} // namespace ringlore
