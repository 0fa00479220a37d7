#include "ui/call_list/CallFacts.h"

#include "calls/PendingCall.h"

namespace ringlore {

QDateTime callTime(const RawCallRow& row)
{
    return dateFromReferenceSeconds(row.appleDate);
}

} // namespace ringlore
