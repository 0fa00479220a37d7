#pragma once

#include "calls/RawCallRow.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace ringlore {

// One call read from the call history and not yet uploaded; identified by callID.
struct PendingCall {
    // Given for a duration that is not a finite number or does not fit: longer than any
    // plausible call, so the engine drops it.
    static constexpr qint64 unknownDuration = std::numeric_limits<qint64>::max();

    QString callID;
    QDateTime occurredAt;
    QString direction; // "incoming" or "outgoing"
    bool answered = false;
    qint64 durationSec = 0;
    QString address;
    std::optional<QString> countryCode;

    static PendingCall fromRow(const RawCallRow& row);

    QJsonObject toJson() const;
    static std::optional<PendingCall> fromJson(const QJsonValue& value);

    bool operator==(const PendingCall&) const = default;
};

// Seconds since 2001-01-01 00:00:00 UTC, the reference date of the call history and of
// stored JSON dates.
QDateTime dateFromReferenceSeconds(double seconds);
double referenceSecondsFromDate(const QDateTime& date);

} // namespace ringlore
