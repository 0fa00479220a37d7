#pragma once

#include "calls/RawCallRow.h"

#include <QDateTime>

namespace ringlore {

// What the views read from a call history row. Unlike PendingCall, an outgoing call is
// never missed here.
inline bool isOutgoing(const RawCallRow& row)
{
    return row.originated == 1;
}

inline bool isAnswered(const RawCallRow& row)
{
    return row.answered != 0;
}

inline bool isMissed(const RawCallRow& row)
{
    return !isOutgoing(row) && row.answered == 0;
}

// appleDate counts seconds from 2001-01-01 00:00:00 UTC.
QDateTime callTime(const RawCallRow& row);

// The call's date as the lists order calls, greatest (newest) first: a date that is not a
// number sorts with the far future, where its call time lies, so the order stays strict.
double callOrderKey(const RawCallRow& row);

} // namespace ringlore
