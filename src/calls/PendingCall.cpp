/*
 * Turns call history rows and stored JSON into PendingCall values and back. fromRow maps a
 * RawCallRow's flags and fractional seconds onto a direction, an answered state and a whole-second
 * duration, clamping an impossible date to the far future. toJson writes the fields with the date
 * as seconds since the 2001 reference. fromJson accepts only an object whose field types and
 * ranges match what toJson writes, and returns nothing otherwise. Dates go through
 * dateFromReferenceSeconds and referenceSecondsFromDate in both directions.
 */
#include "calls/PendingCall.h"

#include <cmath>

namespace ringlore {

namespace {

constexpr qint64 kReferenceEpochSeconds = 978307200; // 2001-01-01 relative to 1970-01-01
// About 3000 years either way: beyond that a date is not one a call could have.
constexpr double kDateRangeSeconds = 1e11;

// Rounds to whole seconds: 0.4 gives 0, 0.5 gives 1, a negative duration gives 0, and NaN or
// infinity gives unknownDuration.
qint64 roundedDuration(double duration)
{
    if (!std::isfinite(duration))
        return PendingCall::unknownDuration;
    const double rounded = std::round(duration); // halves away from zero
    if (rounded < 1)
        return 0;
    // 9.2e18 lies just below the qint64 maximum, so the cast that follows cannot overflow.
    if (rounded >= 9.2e18)
        return PendingCall::unknownDuration;
    return static_cast<qint64>(rounded);
}

} // namespace

QDateTime dateFromReferenceSeconds(double seconds)
{
    // A date that is not a number, or absurdly far out, is taken as far in the future.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kDateRangeSeconds)
        return QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC);
    // For example, 0 seconds gives 978307200000 ms, which is 2001-01-01 00:00:00 UTC; the range
    // check above keeps the product well inside qint64.
    const double ms = std::round((seconds + double(kReferenceEpochSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
}

double referenceSecondsFromDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochSeconds);
}

PendingCall PendingCall::fromRow(const RawCallRow& row)
{
    PendingCall call;
    call.callID = row.uniqueID;
    call.occurredAt = dateFromReferenceSeconds(row.appleDate);
    // An outgoing call counts as answered when it lasted at least a moment; the row's answered
    // flag is read only for incoming calls.
    if (row.originated == 1) {
        call.direction = QStringLiteral("outgoing");
        call.answered = row.duration > 0;
    } else {
        call.direction = QStringLiteral("incoming");
        call.answered = row.answered == 1;
    }
    call.durationSec = roundedDuration(row.duration);
    call.address = row.address;
    call.countryCode = row.countryCode;
    return call;
}

QJsonObject PendingCall::toJson() const
{
    QJsonObject o{
        {QStringLiteral("callID"), callID},
        {QStringLiteral("occurredAt"), referenceSecondsFromDate(occurredAt)},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("answered"), answered},
        {QStringLiteral("durationSec"), durationSec},
        {QStringLiteral("address"), address},
    };
    // A missing country code leaves the key out, and fromJson reads that back as no code.
    if (countryCode)
        o.insert(QStringLiteral("countryCode"), *countryCode);
    return o;
}

std::optional<PendingCall> PendingCall::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QStringLiteral("callID"));
    const QJsonValue at = o.value(QStringLiteral("occurredAt"));
    const QJsonValue direction = o.value(QStringLiteral("direction"));
    const QJsonValue answered = o.value(QStringLiteral("answered"));
    const QJsonValue duration = o.value(QStringLiteral("durationSec"));
    const QJsonValue address = o.value(QStringLiteral("address"));
    const QJsonValue country = o.value(QStringLiteral("countryCode"));
    if (!id.isString() || !at.isDouble() || !direction.isString() || !answered.isBool() ||
        !duration.isDouble() || !address.isString())
        return std::nullopt;
    const double seconds = at.toDouble();
    const double durationValue = duration.toDouble();
    // Rejects a fractional durationSec or one beyond 9e15 either way, so the cast below gets a
    // whole number that fits in qint64.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kDateRangeSeconds ||
        durationValue != std::trunc(durationValue) || std::fabs(durationValue) > 9e15)
        return std::nullopt;
    // countryCode may be missing or null, and both are read as absent; any other type that is not
    // a string rejects the whole object.
    if (!country.isUndefined() && !country.isNull() && !country.isString())
        return std::nullopt;

    PendingCall call;
    call.callID = id.toString();
    call.occurredAt = dateFromReferenceSeconds(seconds);
    call.direction = direction.toString();
    call.answered = answered.toBool();
    call.durationSec = static_cast<qint64>(durationValue);
    call.address = address.toString();
    if (country.isString())
        call.countryCode = country.toString();
    return call;
}

} // namespace ringlore
