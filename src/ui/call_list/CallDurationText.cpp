/*
 * Formats a call's length for display. wholeSeconds clamps the double into the qint64 range before
 * truncating, so a NaN or out-of-range length never reaches a float-to-integer conversion the
 * language leaves undefined.
 */
#include "ui/call_list/CallDurationText.h"

#include <cmath>
#include <limits>

namespace ringlore {

namespace {

qint64 wholeSeconds(double duration)
{
    constexpr double bound = 0x1p63; // 2^63, the first double past the 64-bit range
    if (std::isnan(duration))
        return 0;
    if (duration >= bound)
        return std::numeric_limits<qint64>::max();
    if (duration < -bound)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(duration));
}

} // namespace

QString durationText(const RawCallRow& row)
{
    const qint64 s = wholeSeconds(row.duration);
    if (s < 60)
        return QString::number(s) + u's';
    // For example, 125.7 truncates to 125, giving 125 / 60 = 2 and 125 % 60 = 5, so the text is
    // "2:05". A negative length stays under 60 and reads like "-3s".
    return QString::asprintf("%lld:%02lld", static_cast<long long>(s / 60),
                             static_cast<long long>(s % 60));
}

} // namespace ringlore
