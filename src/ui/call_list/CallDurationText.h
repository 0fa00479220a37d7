#pragma once

#include "calls/RawCallRow.h"

#include <QString>

namespace ringlore {

// A call's length as the call list and the call editor show it: whole seconds (the fraction
// dropped) as "45s" under a minute, else minutes and seconds as "62:05". A length that is
// not a number counts as 0; one beyond the 64-bit range as the nearest end of it.
QString durationText(const RawCallRow& row);

} // namespace ringlore
