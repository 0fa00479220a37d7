#include "records/StoredDate.h"

#include "support/ScopedTimeZone.h"

#include <QLocale>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ringlore;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Runs each test in New York time with a US English locale, and puts both back after.
class StoredDateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_locale); }
    static void setZone(const char* zone) { ringlore::test::ScopedTimeZone::set(zone); }

private:
    ringlore::test::ScopedTimeZone m_zone{"America/New_York"};
    QLocale m_locale;
};

} // namespace

TEST_F(StoredDateTest, WrittenFormIsUtcWithMillisecondsAndReadsBack)
{
    const QDateTime moment = utc(2026, 3, 5, 14, 7, 9, 120);
    EXPECT_EQ(storedDateText(moment), QStringLiteral("2026-03-05T14:07:09.120Z"));
    // A local date is written in UTC.
    EXPECT_EQ(storedDateText(moment.toLocalTime()), QStringLiteral("2026-03-05T14:07:09.120Z"));
    EXPECT_EQ(storedDateText(utc(2025, 3, 1, 9, 30)), QStringLiteral("2025-03-01T09:30:00.000Z"));
    EXPECT_EQ(parseDate(storedDateText(moment)), moment);
    EXPECT_EQ(storedDateText(QDateTime()), QString());
}

TEST_F(StoredDateTest, ParseOrder)
{
    // New York is five hours behind UTC on 1 March 2025.
    struct Case {
        const char* text;
        std::optional<QDateTime> expected;
    };
    const QDateTime nine30 = utc(2025, 3, 1, 9, 30, 0, 120);
    const Case cases[] = {
        {"2025-03-01T09:30:00.120Z", nine30},
        {"2025-03-01T10:30:00.120+01:00", nine30},
        {"2025-03-01T04:30:00.120-05:00", nine30},
        {"2025-03-01T09:30:00Z", utc(2025, 3, 1, 9, 30)},
        {"2025-03-01T09:30:00+00:00", utc(2025, 3, 1, 9, 30)},
        {"2025-03-01T09:30:00.5Z", utc(2025, 3, 1, 9, 30, 0, 500)},
        {"2025-03-01T09:30:00.123456789Z", utc(2025, 3, 1, 9, 30, 0, 123)},
        // Without zone: local time, six, three or no fraction digits.
        {"2025-03-01T09:30:00.123456", utc(2025, 3, 1, 14, 30, 0, 123)},
        {"2025-03-01T09:30:00.123", utc(2025, 3, 1, 14, 30, 0, 123)},
        {"2025-03-01T09:30:00", utc(2025, 3, 1, 14, 30)},
        // Not a stored date.
        {"2025-03-01", std::nullopt},
        {"2025-03-01T09:30", std::nullopt},
        {"2025-03-01T09:30:00.12", std::nullopt},
        {"2025-03-01T09:30:00.1234", std::nullopt},
        {"2025-03-01T09:30:00.1234567890Z", std::nullopt},
        {"2025-03-01T09:30:00.Z", std::nullopt},
        {"2025-03-01T09:30:00+0100", std::nullopt},
        {"2025-03-01T09:30:00+01", std::nullopt},
        {"2025-03-01T09:30:00Z ", std::nullopt},
        {" 2025-03-01T09:30:00Z", std::nullopt},
        {"2025-03-01 09:30:00Z", std::nullopt},
        {"2025-03-01t09:30:00z", std::nullopt},
        {"2025-3-01T09:30:00Z", std::nullopt},
        {"+2025-03-01T09:30:00Z", std::nullopt},
        {"2025-02-29T09:30:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T09:30:60Z", std::nullopt},
        {"2025-13-01T09:30:00Z", std::nullopt},
        {"0000-03-01T09:30:00Z", std::nullopt},
        // Only moments in years 0001 to 9999 in UTC, which storedDateText writes back.
        {"0001-01-01T00:00:00.000Z", utc(1, 1, 1, 0, 0)},
        {"9999-12-31T23:59:59.999Z", utc(9999, 12, 31, 23, 59, 59, 999)},
        {"0001-01-01T00:30:00+01:00", std::nullopt},
        {"9999-12-31T23:59:59-00:30", std::nullopt},
        {"9999-12-31T23:00:00", std::nullopt},
        {"2025-03-01T09:30:00+24:00", std::nullopt},
        {"٢٠٢٥-03-01T09:30:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> parsed = parseDate(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed, c.expected);
        if (parsed) {
            EXPECT_EQ(parseDate(storedDateText(*parsed)), parsed);
        }
    }
    EXPECT_EQ(parseDate(std::nullopt), std::nullopt);
    EXPECT_EQ(parseDate(QStringLiteral("2024-02-29T09:30:00Z")), utc(2024, 2, 29, 9, 30));
}

TEST_F(StoredDateTest, LocalTimeSkippedByDaylightSavingLandsAfterTheChange)
{
    // 02:30 does not exist on 9 March 2025 in New York; it reads as 03:30 EDT.
    EXPECT_EQ(parseDate(QStringLiteral("2025-03-09T02:30:00")), utc(2025, 3, 9, 7, 30));
}

// On the nights the clocks change, a wall-clock text reads as one moment whatever the
// process converted before: a repeated time as its first occurrence, a skipped one with the
// offset in force before the change.
TEST_F(StoredDateTest, WallClockAtDaylightSavingChangesReadsTheSameInEveryOrder)
{
    struct Case {
        const char* zone;
        const char* text;
        QDateTime expected;
    };
    const Case cases[] = {
        // Berlin goes from +01:00 to +02:00 at 02:00 on 30 March 2025, and back at 03:00 on
        // 26 October 2025.
        {"Europe/Berlin", "2025-03-30T01:59:59", utc(2025, 3, 30, 0, 59, 59)},
        {"Europe/Berlin", "2025-03-30T02:30:00", utc(2025, 3, 30, 1, 30)},
        {"Europe/Berlin", "2025-03-30T03:00:00", utc(2025, 3, 30, 1, 0)},
        {"Europe/Berlin", "2025-10-26T01:59:59", utc(2025, 10, 25, 23, 59, 59)},
        {"Europe/Berlin", "2025-10-26T02:00:00", utc(2025, 10, 26, 0, 0)},
        {"Europe/Berlin", "2025-10-26T02:30:00.250", utc(2025, 10, 26, 0, 30, 0, 250)},
        {"Europe/Berlin", "2025-10-26T02:59:59", utc(2025, 10, 26, 0, 59, 59)},
        {"Europe/Berlin", "2025-10-26T03:00:00", utc(2025, 10, 26, 2, 0)},
        // New York goes from -05:00 to -04:00 at 02:00 on 9 March 2025, and back at 02:00 on
        // 2 November 2025.
        {"America/New_York", "2025-03-09T02:30:00", utc(2025, 3, 9, 7, 30)},
        {"America/New_York", "2025-03-09T03:00:00", utc(2025, 3, 9, 7, 0)},
        {"America/New_York", "2025-11-02T00:59:59", utc(2025, 11, 2, 4, 59, 59)},
        {"America/New_York", "2025-11-02T01:00:00", utc(2025, 11, 2, 5, 0)},
        {"America/New_York", "2025-11-02T01:30:00", utc(2025, 11, 2, 5, 30)},
        {"America/New_York", "2025-11-02T02:00:00", utc(2025, 11, 2, 7, 0)},
    };
    auto check = [](const Case& c) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        setZone(c.zone);
        EXPECT_EQ(parseDate(QString::fromUtf8(c.text)), c.expected);
    };
    for (int round = 0; round < 2; ++round) {
        std::for_each(std::begin(cases), std::end(cases), check);
        std::for_each(std::rbegin(cases), std::rend(cases), check);
    }
    // Both occurrences of a repeated time are written alike and read back as the first.
    setZone("Europe/Berlin");
    const QDateTime first = utc(2025, 10, 26, 0, 30);
    const QDateTime second = first.addSecs(3600);
    EXPECT_EQ(dueAtText(first), QStringLiteral("2025-10-26T02:30:00"));
    EXPECT_EQ(dueAtText(second), dueAtText(first));
    EXPECT_EQ(parseDate(dueAtText(second)), first);
}

// A list's order reads its local times through a zone read once; each reads as the same
// moment as when the zone is read for it alone. Where the clocks change, in zones either
// side of UTC, by half an hour, at midnight, by a whole day, and at the ends of the range.
TEST_F(StoredDateTest, ZoneReadOnceReadsAsTheZoneReadEachTime)
{
    const char* zones[] = {
        "Europe/Berlin",       "America/New_York",
        "Australia/Lord_Howe", "Europe/Dublin",
        "America/Sao_Paulo",   "America/St_Johns",
        "Pacific/Kiritimati",  "Asia/Kolkata",
        "Pacific/Auckland",    "UTC",
    };
    const char* texts[] = {
        // The autumn hour, its edges and the spring gap in Berlin, New York and Dublin.
        "2025-10-26T00:59:59",
        "2025-10-26T01:00:00",
        "2025-10-26T01:30:00.500",
        "2025-10-26T01:59:59",
        "2025-10-26T02:00:00",
        "2025-10-26T02:30:00.250",
        "2025-10-26T02:59:59.999999",
        "2025-10-26T03:00:00",
        "2025-03-30T02:30:00",
        "2025-11-02T01:30:00",
        "2025-11-02T02:00:00",
        "2025-03-09T02:30:00",
        // Lord Howe moves by half an hour; Sao Paulo changed at midnight; Auckland's autumn
        // hour; Kiritimati skipped 31 December 1994.
        "2025-04-06T01:45:00",
        "2025-10-05T02:15:00",
        "2019-02-16T23:30:00",
        "2018-11-04T00:30:00",
        "2025-04-06T02:30:00",
        "1994-12-31T12:00:00",
        // The ends of the range, a date with a zone, and texts that are no date.
        "0001-01-01T00:00:00",
        "0001-01-01T12:00:00",
        "9999-12-31T23:59:59",
        "2025-10-26T02:30:00+01:00",
        "2025-10-26T02:30:00.000Z",
        "2025-10-26",
        "",
    };
    for (const char* zone : zones) {
        setZone(zone);
        const LocalZone once;
        const auto check = [&once, zone](const char* text) {
            SCOPED_TRACE(std::string(zone) + " " + text);
            const QString stored = QString::fromUtf8(text);
            EXPECT_EQ(parseDate(stored, once), parseDate(stored));
        };
        std::for_each(std::begin(texts), std::end(texts), check);
        std::for_each(std::rbegin(texts), std::rend(texts), check);
    }
    EXPECT_EQ(parseDate(std::nullopt, LocalZone()), std::nullopt);
}

TEST_F(StoredDateTest, DueDateIsLocalWallClockAndReadsBack)
{
    const QDateTime chosen(QDate(2025, 7, 1), QTime(9, 30), Qt::LocalTime);
    EXPECT_EQ(dueAtText(chosen), QStringLiteral("2025-07-01T09:30:00"));
    EXPECT_EQ(parseDate(dueAtText(chosen)), chosen);
    // A moment given in UTC is written as New York's wall clock.
    EXPECT_EQ(dueAtText(utc(2025, 7, 1, 13, 30, 59, 999)), QStringLiteral("2025-07-01T09:30:59"));
    setZone("Asia/Kolkata");
    EXPECT_EQ(dueAtText(utc(2025, 7, 1, 13, 30)), QStringLiteral("2025-07-01T19:00:00"));
}

TEST_F(StoredDateTest, MediumDisplay)
{
    EXPECT_EQ(formatDate(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(formatDate(QString()), QStringLiteral("—"));
    EXPECT_EQ(formatDate(QStringLiteral("2025-03-01")), QStringLiteral("2025-03-01"));
    EXPECT_EQ(formatDate(QStringLiteral("2025-03-01T14:30:00.000Z")),
              QStringLiteral("Mar 1, 2025, 9:30\u202FAM"));
    // The same Gregorian calendar as the dates read, before 1582 too (local mean time then).
    EXPECT_EQ(formatDate(QStringLiteral("0001-01-01T12:00:00.000Z")),
              QStringLiteral("Jan 1, 1, 7:03\u202FAM"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    setZone("Europe/Berlin");
    EXPECT_EQ(formatDate(QStringLiteral("2025-03-01T14:30:00.000Z")),
              QStringLiteral("01.03.2025, 15:30"));
}

// A time of day reads alike wherever it appears: as the time part of the medium display,
// without seconds, in every locale, C included.
TEST_F(StoredDateTest, TimeOfDayMatchesTheMediumDisplayInEveryLocale)
{
    const QString stored = QStringLiteral("2025-03-01T14:30:45.000Z");
    const QDateTime moment = *parseDate(stored);
    EXPECT_EQ(formatTime(moment), QStringLiteral("9:30\u202FAM"));
    EXPECT_EQ(formatTime(moment, QTimeZone("Asia/Kolkata")), QStringLiteral("8:00\u202FPM"));
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString time = formatTime(moment);
        EXPECT_TRUE(formatDate(stored).endsWith(time)) << time.toStdString();
        EXPECT_FALSE(time.contains(QStringLiteral("45")));
    }
}

TEST_F(StoredDateTest, RelativeDisplay)
{
    const QDateTime now = utc(2025, 3, 1, 14, 30);
    EXPECT_EQ(relativeTime(std::nullopt, now), QStringLiteral("—"));
    EXPECT_EQ(relativeTime(QString(), now), QString());
    EXPECT_EQ(relativeTime(QStringLiteral("2025-03-01"), now), QStringLiteral("2025-03-01"));
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"2025-03-01T12:30:00.000Z", "2 hr. ago"}, {"2025-03-01T14:29:15.000Z", "45 sec. ago"},
        {"2025-03-01T14:30:00.000Z", "now"},       {"2025-03-01T14:29:59.600Z", "now"},
        {"2025-03-01T14:30:59.000Z", "now"},       {"2025-03-01T14:31:00.000Z", "in 1 min."},
        {"2025-03-04T14:30:00.000Z", "in 3 days"}, {"2025-02-15T14:30:00.000Z", "2 wk. ago"},
        {"2024-12-01T14:30:00.000Z", "3 mo. ago"}, {"2023-01-01T00:00:00.000Z", "2 yr. ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(relativeTime(QString::fromUtf8(c.text), now), QString::fromUtf8(c.expected));
    }
    // Local midnight to local midnight across the change to summer time: 167 hours, one week.
    EXPECT_EQ(relativeTime(QStringLiteral("2025-03-15T04:00:00.000Z"), utc(2025, 3, 8, 5, 0)),
              QStringLiteral("in 1 wk."));
}
