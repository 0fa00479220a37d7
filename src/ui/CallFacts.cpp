/*
 * Turns a raw call row's appleDate seconds into a QDateTime.
 */
#include "ui/CallFacts.h"

#include "sync/PendingCall.h"

namespace ringlore {

QDateTime callTime(const RawCallRow& row)
{
    return dateFromReferenceSeconds(row.appleDate);
}

} // namespace ringlore
