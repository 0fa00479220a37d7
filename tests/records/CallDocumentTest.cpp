/*
 * Checks the field map callInteractionFields builds for an uploaded call: the 18 keys, their
 * defaults, and times written in UTC with milliseconds. The end time is the start plus the
 * duration in seconds, and it is left empty when that sum runs past any date.
 */
#include "records/CallDocument.h"

#include <gtest/gtest.h>
#include <limits>

using namespace ringlore;

TEST(CallDocumentTest, EighteenFieldsOfAnUploadedCall)
{
    // The start is passed in local time, yet every expected timestamp ends in Z, so the output is
    // converted to UTC whatever the machine's zone; the .120 milliseconds carry into both start
    // and end.
    const QDateTime start(QDate(2025, 3, 1), QTime(9, 30, 0, 120), Qt::UTC);
    const PlainValue::Map fields =
        callInteractionFields(QStringLiteral("incoming"), QStringLiteral("+1 (555) 010-0199"),
                              start.toLocalTime(), 65, QStringLiteral("created"));
    const PlainValue::Map expected{
        {"personId", ""},
        {"channel", "phone"},
        {"callDirection", "incoming"},
        {"callSource", "macSync"},
        {"phoneNumber", "+1 (555) 010-0199"},
        {"deviceContactName", ""},
        {"callStartedAt", "2025-03-01T09:30:00.120Z"},
        {"callEndedAt", "2025-03-01T09:31:05.120Z"},
        {"callDurationSeconds", 65},
        {"occurredAt", "2025-03-01T09:30:00.120Z"},
        {"createdAt", "created"},
        {"summary", ""},
        {"sourceNote", ""},
        {"location", ""},
        {"audioUrl", ""},
        {"audioSource", ""},
        {"audioLanguage", ""},
        {"isDeleted", false},
    };
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(fields.size(), 18u);
}

TEST(CallDocumentTest, CallEnd)
{
    const QDateTime start(QDate(2025, 3, 1), QTime(23, 59, 30), Qt::UTC);
    const auto endOf = [&](qint64 seconds) {
        return callInteractionFields(QStringLiteral("outgoing"), QString(), start, seconds,
                                     QString())
            .at(QStringLiteral("callEndedAt"));
    };
    EXPECT_EQ(endOf(0), PlainValue("2025-03-01T23:59:30.000Z"));
    // 23:59:30 plus 45 seconds crosses midnight, so the date rolls to 2 March as well as the
    // clock.
    EXPECT_EQ(endOf(45), PlainValue("2025-03-02T00:00:15.000Z"));
    // No date can be that far out: the end is left empty rather than wrong.
    EXPECT_EQ(endOf(std::numeric_limits<qint64>::max()), PlainValue(""));
}
