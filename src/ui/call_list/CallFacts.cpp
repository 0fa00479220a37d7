/*
 * Turns a row's appleDate into a QDateTime and a sort key. A NaN date maps to HUGE_VAL, so it
 * compares greater than every real date and the ordering stays strict.
 */
#include "ui/call_list/CallFacts.h"

#include "calls/PendingCall.h"

#include <cmath>

namespace ringlore {

QDateTime callTime(const RawCallRow& row)
{
    return dateFromReferenceSeconds(row.appleDate);
}

double callOrderKey(const RawCallRow& row)
{
    return std::isnan(row.appleDate) ? HUGE_VAL : row.appleDate;
}

} // namespace ringlore
