#include "records/StoredDate.h"

#include <QLocale>
#include <QStringView>
#include <QTimeZone>
#include <ctime>
#include <memory>
#include <string>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

namespace ringlore {

namespace {

const QString kNoDate = QStringLiteral("—");

// The pieces of a stored date text, read strictly: ASCII digits of fixed widths.
struct DateFields {
    QDate date;
    QTime time;
    int fractionDigits = 0;
    std::optional<int> offsetSeconds; // set when the text carries "Z" or an offset
};

class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }

    bool literal(char16_t c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    // Exactly count digits.
    bool number(int count, int& value)
    {
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (atEnd() || !isDigit(m_text[m_pos]))
                return false;
            value = value * 10 + (m_text[m_pos++].unicode() - u'0');
        }
        return true;
    }

    // A run of digits; returns its length (0 when none).
    qsizetype digitRun(QStringView& run)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && isDigit(m_text[m_pos]))
            ++m_pos;
        run = m_text.sliced(start, m_pos - start);
        return run.size();
    }

private:
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// Milliseconds from fraction digits: "5" is 500, "123456" is 123 (further digits cut off).
int millisecondsOf(QStringView digits)
{
    int ms = 0;
    for (int i = 0; i < 3; ++i)
        ms = ms * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return ms;
}

// "Z", or "+hh:mm" / "-hh:mm".
std::optional<int> readZone(Scanner& in)
{
    if (in.literal(u'Z'))
        return 0;
    int sign = 0;
    if (in.literal(u'+'))
        sign = 1;
    else if (in.literal(u'-'))
        sign = -1;
    else
        return std::nullopt;
    int hours = 0, minutes = 0;
    if (!in.number(2, hours) || !in.literal(u':') || !in.number(2, minutes) || hours > 23 ||
        minutes > 59)
        return std::nullopt;
    return sign * (hours * 3600 + minutes * 60);
}

std::optional<DateFields> scan(QStringView text)
{
    Scanner in(text);
    int year, month, day, hour, minute, second;
    if (!in.number(4, year) || !in.literal(u'-') || !in.number(2, month) || !in.literal(u'-') ||
        !in.number(2, day) || !in.literal(u'T') || !in.number(2, hour) || !in.literal(u':') ||
        !in.number(2, minute) || !in.literal(u':') || !in.number(2, second))
        return std::nullopt;
    DateFields fields;
    int ms = 0;
    if (in.literal(u'.')) {
        QStringView digits;
        fields.fractionDigits = int(in.digitRun(digits));
        if (fields.fractionDigits == 0 || fields.fractionDigits > 9)
            return std::nullopt;
        ms = millisecondsOf(digits);
    }
    if (!in.atEnd()) {
        fields.offsetSeconds = readZone(in);
        if (!fields.offsetSeconds || !in.atEnd())
            return std::nullopt;
    }
    fields.date = QDate(year, month, day);
    fields.time = QTime(hour, minute, second, ms);
    if (!fields.date.isValid() || !fields.time.isValid())
        return std::nullopt;
    return fields;
}

const qint64 kMSecsPerDay = 86'400'000;

// The moments the written form holds: years 0001 to 9999 in UTC.
const qint64 kFirstWritable = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
const qint64 kPastWritable =
    QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();

// The offset of local time at a moment as Qt's local time gives it, reading the zone anew.
int qtOffsetAt(qint64 utcMSecs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMSecs, Qt::UTC).toLocalTime().offsetFromUtc();
}

// A local wall-clock time (as milliseconds since the epoch were it UTC) as a moment, the
// same whatever the process converted before: a time that happens twice (the hour repeated
// when the clocks go back) is its first occurrence, and a time skipped when they go forward
// is read with the offset in force before the change, which lands just after the change.
template <typename OffsetAt> qint64 fromLocalWallClock(qint64 asUtc, OffsetAt offsetAt)
{
    // The offsets in force a day either side are the ones this wall-clock time can have.
    const int offsetBefore = offsetAt(asUtc - kMSecsPerDay);
    const int offsetAfter = offsetAt(asUtc + kMSecsPerDay);
    std::optional<qint64> first;
    for (const int offset : {offsetBefore, offsetAfter}) {
        const qint64 moment = asUtc - qint64(offset) * 1000;
        if (offsetAt(moment) == offset && (!first || moment < *first))
            first = moment;
    }
    return first.value_or(asUtc - qint64(offsetBefore) * 1000);
}

template <typename OffsetAt>
std::optional<QDateTime> readDate(const std::optional<QString>& text, OffsetAt offsetAt)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const std::optional<DateFields> fields = scan(*text);
    if (!fields)
        return std::nullopt;
    const qint64 asUtc = QDateTime(fields->date, fields->time, Qt::UTC).toMSecsSinceEpoch();
    qint64 moment = 0;
    if (fields->offsetSeconds) {
        moment = asUtc - qint64(*fields->offsetSeconds) * 1000;
    } else {
        // Without a zone only the three fixed local forms count: no, three or six fraction
        // digits.
        if (fields->fractionDigits != 0 && fields->fractionDigits != 3 &&
            fields->fractionDigits != 6)
            return std::nullopt;
        moment = fromLocalWallClock(asUtc, offsetAt);
    }
    // A moment that storedDateText could not write back is not read either.
    if (moment < kFirstWritable || moment >= kPastWritable)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(moment, Qt::UTC);
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar, year 0 being 1 BCE.
qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale userLocale()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale tagged =
        icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? tagged : icu::Locale(locale.name().toLatin1().constData());
}

// The zone Qt's local time uses, so display and parsing agree.
std::unique_ptr<icu::TimeZone> localZone(const QByteArray& id = QTimeZone::systemTimeZoneId())
{
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString())));
    if (*zone == icu::TimeZone::getUnknown())
        zone.reset(icu::TimeZone::createDefault());
    return zone;
}

// Qt's dates are Gregorian in every year; ICU's Gregorian calendar turns Julian before
// October 1582 unless its change is moved to the beginning of time.
void makeProleptic(icu::Calendar& calendar)
{
    if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(&calendar)) {
        UErrorCode status = U_ZERO_ERROR;
        gregorian->setGregorianChange(U_DATE_MIN, status);
    }
}

// The medium date with short time format of the user's locale in the local zone. Making one
// costs far more than formatting with it, and a list formats a date on every row: each thread
// keeps the one it made last, for as long as the locale and the zone stay the same.
const icu::DateFormat* mediumFormat()
{
    struct Made {
        std::string locale;
        QByteArray zone;
        std::unique_ptr<icu::DateFormat> format;
    };
    thread_local Made made;
    const icu::Locale locale = userLocale();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (made.format && made.locale == locale.getName() && made.zone == zone)
        return made.format.get();
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (format) {
        std::unique_ptr<icu::Calendar> calendar(format->getCalendar()->clone());
        makeProleptic(*calendar);
        format->adoptCalendar(calendar.release());
        format->adoptTimeZone(localZone(zone).release());
    }
    made = {locale.getName(), zone, std::move(format)};
    return made.format.get();
}

struct RelativeStep {
    UCalendarDateFields field;
    URelativeDateTimeUnit unit;
};

// The largest calendar unit in which the two moments differ, with that difference.
std::optional<std::pair<int32_t, URelativeDateTimeUnit>> largestDifference(const QDateTime& from,
                                                                           const QDateTime& to)
{
    static constexpr RelativeStep steps[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},         {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},  {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(localZone().release(), userLocale(), status);
    makeProleptic(calendar);
    calendar.setTime(UDate(from.toMSecsSinceEpoch()), status);
    const UDate target = UDate(to.toMSecsSinceEpoch());
    int32_t difference = 0;
    for (const RelativeStep& step : steps) {
        // fieldDifference moves the calendar on by the difference it returns.
        difference = calendar.fieldDifference(target, step.field, status);
        if (U_FAILURE(status))
            return std::nullopt;
        if (difference != 0)
            return std::pair{difference, step.unit};
    }
    return std::pair{0, UDAT_REL_UNIT_SECOND};
}

} // namespace

QString storedDateText(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const QDateTime utc = date.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

QString dueAtText(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

std::optional<QDateTime> parseDate(const std::optional<QString>& text)
{
    return readDate(text, &qtOffsetAt);
}

// Without tzset, localtime_r uses the zone as last read, where Qt's local time reads it
// again at every conversion.
LocalZone::LocalZone()
{
    tzset();
}

int LocalZone::offsetAt(qint64 utcMSecs) const
{
    // Whole seconds rounded down, as Qt's local time takes them.
    const time_t seconds = time_t(utcMSecs / 1000 - (utcMSecs % 1000 < 0 ? 1 : 0));
    tm local{};
    if (!localtime_r(&seconds, &local))
        return 0; // as Qt's offset of a moment it cannot place
    const qint64 localSeconds =
        daysFromCivil(qint64(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday) * 86400 +
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return int(localSeconds - qint64(seconds));
}

std::optional<QDateTime> parseDate(const std::optional<QString>& text, const LocalZone& zone)
{
    return readDate(text, [&zone](qint64 utcMSecs) { return zone.offsetAt(utcMSecs); });
}

QString formatDate(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return kNoDate;
    const std::optional<QDateTime> date = parseDate(text);
    if (!date)
        return *text;
    const icu::DateFormat* format = mediumFormat();
    if (!format)
        return *text;
    icu::UnicodeString out;
    format->format(UDate(date->toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString formatTime(const QDateTime& moment, const QTimeZone& zone)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, userLocale()));
    if (!format || !moment.isValid())
        return {};
    format->adoptTimeZone(localZone(zone.id()).release());
    icu::UnicodeString out;
    format->format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString relativeTime(const std::optional<QString>& text, const QDateTime& now)
{
    if (!text)
        return kNoDate;
    const std::optional<QDateTime> date = parseDate(text);
    if (!date)
        return *text;
    const auto difference = largestDifference(now, *date);
    if (!difference)
        return *text;
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter format(userLocale(), nullptr, UDAT_STYLE_SHORT,
                                                UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString out;
    // A record saved a moment ago, or stamped by a clock running a little ahead, is "now"
    // rather than "in 0 sec.".
    if (difference->second == UDAT_REL_UNIT_SECOND && difference->first >= 0)
        format.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
    else
        format.formatNumeric(double(difference->first), difference->second, out, status);
    return U_FAILURE(status) ? *text : fromIcu(out);
}

} // namespace ringlore
