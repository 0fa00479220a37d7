#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace ringlore {

// Every moment written into a document: UTC with exactly three fraction digits and
// "Z", as in 2025-03-01T09:30:00.000Z.
QString storedDateText(const QDateTime& date);

// A follow-up's due date: the local wall-clock time "yyyy-MM-ddTHH:mm:ss", no zone.
QString dueAtText(const QDateTime& date);

// Reads a stored date text, trying in order: ISO 8601 with fraction and zone, ISO 8601
// without fraction with zone, then local times with six, three and no fraction digits.
// Returns the moment in UTC; std::nullopt for an absent, empty or unreadable text.
// Local times are read in the system time zone as it stands at each call.
std::optional<QDateTime> parseDate(const std::optional<QString>& text);

// The system time zone read once, for reading many local times in a row: reading the zone
// again for each one is most of the cost of a list's order. Any thread may use it.
class LocalZone {
public:
    LocalZone();

    // The offset from UTC of the local time at the moment, in seconds.
    int offsetAt(qint64 utcMSecs) const;
};

// The same reading with local times in zone, as read when it was made.
std::optional<QDateTime> parseDate(const std::optional<QString>& text, const LocalZone& zone);

// Medium date with short time in the user's locale and time zone; "—" when absent or
// empty; the text itself when it cannot be read.
QString formatDate(const std::optional<QString>& text);

// The time of day of moment in zone, in the short time style of the user's locale: the one
// time format of the app, the same as formatDate's, under every locale.
QString formatTime(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());

// The date relative to now ("2 hr. ago", "in 3 days") in the user's locale, "now" for a
// moment less than a minute ahead or less than a second ago; "—" when absent; the text
// itself (an empty one included) when it cannot be read.
QString relativeTime(const std::optional<QString>& text,
                     const QDateTime& now = QDateTime::currentDateTimeUtc());

} // namespace ringlore
