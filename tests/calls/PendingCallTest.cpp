/*
 * Checks how PendingCall reads a raw call-history row, converting direction, answered flag,
 * duration and date, and how it writes and reads its JSON form. rawRow builds a row from
 * originated, answered and duration and fills the rest with fixed values, and each test varies one
 * part of it. The last test checks that SyncStatus values compare by kind and by error message.
 */
#include "calls/PendingCall.h"

#include "support/CallRows.h"
#include "sync/SyncStatus.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ringlore;
using namespace ringlore::test;

namespace {

RawCallRow rawRow(int originated, int answered, double duration)
{
    return CallRowBuilder(1)
        .id(QStringLiteral("U"))
        .originated(originated)
        .answered(answered)
        .duration(duration)
        .address(QStringLiteral("+1555"));
}

} // namespace

TEST(PendingCallTest, RuleFromRawRow)
{
    struct Case {
        int originated, answered;
        double duration;
        const char* direction;
        bool expectAnswered;
        qint64 durationSec;
    };
    // Infinite, NaN and out-of-range durations must map to PendingCall::unknownDuration rather
    // than a rounded number.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // From the rows: originated 1 is outgoing and answered means duration > 0 unrounded; otherwise
    // answered is true only when the column is 1, e.g. 2 gives false; negative durations clamp to
    // 0; 1e300 does not fit qint64.
    const Case cases[] = {
        {1, 0, 12.5, "outgoing", true, 13}, // halves away from zero
        {1, 1, 0.0, "outgoing", false, 0},  // outgoing ignores the answered column
        {1, 0, 0.3, "outgoing", true, 0},   // answered on the unrounded value
        {0, 1, 0.4, "incoming", true, 0},
        {0, 0, 60, "incoming", false, 60},
        {2, 1, -3.0, "incoming", true, 0}, // other originated values are incoming
        {-1, 2, 1.5, "incoming", false, 2},
        {0, 1, inf, "incoming", true, PendingCall::unknownDuration},
        {0, 1, nan, "incoming", true, PendingCall::unknownDuration},
        {0, 1, -inf, "incoming", true, PendingCall::unknownDuration},
        {0, 1, 1e300, "incoming", true, PendingCall::unknownDuration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.originated << "/" << c.answered << "/" << c.duration);
        const PendingCall call = PendingCall::fromRow(rawRow(c.originated, c.answered, c.duration));
        EXPECT_EQ(call.direction, QLatin1String(c.direction));
        EXPECT_EQ(call.answered, c.expectAnswered);
        EXPECT_EQ(call.durationSec, c.durationSec);
    }
}

TEST(PendingCallTest, DateIsSecondsAfter2001AndNonFiniteIsFarFuture)
{
    RawCallRow r = rawRow(0, 1, 1);
    r.appleDate = 1.5;
    // The date counts seconds from a point 978307200 Unix seconds in, so 1.5 s gives 978307200000
    // + 1500 = 978307201500 ms.
    EXPECT_EQ(PendingCall::fromRow(r).occurredAt.toMSecsSinceEpoch(), 978307201500);
    // NaN, infinity and a huge negative value cannot be dated, so each is placed far in the
    // future, past year 9000.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -1e300}) {
        r.appleDate = bad;
        EXPECT_GT(PendingCall::fromRow(r).occurredAt.date().year(), 9000);
    }
}

TEST(PendingCallTest, JsonRoundTripAndCountryCodePresence)
{
    RawCallRow r = rawRow(1, 0, 5);
    r.appleDate = 723456789.125;
    PendingCall call = PendingCall::fromRow(r);
    QJsonObject o = call.toJson();
    // A row gives no country code, and its JSON leaves the key out entirely.
    EXPECT_FALSE(o.contains(QStringLiteral("countryCode")));
    // occurredAt is written in the row's own seconds, not milliseconds, and 723456789.125 survives
    // the round trip exactly.
    EXPECT_DOUBLE_EQ(o.value(QStringLiteral("occurredAt")).toDouble(), 723456789.125);
    EXPECT_EQ(PendingCall::fromJson(o), call);

    // A country code that is present but empty is written as an empty string, kept distinct from
    // an absent key.
    call.countryCode = QString();
    o = call.toJson();
    ASSERT_TRUE(o.contains(QStringLiteral("countryCode")));
    EXPECT_EQ(o.value(QStringLiteral("countryCode")).toString(), QString());
    EXPECT_EQ(PendingCall::fromJson(o), call);
}

TEST(PendingCallTest, JsonReadRejectsMissingOrMistypedKeys)
{
    const QJsonObject good = PendingCall::fromRow(rawRow(0, 1, 3)).toJson();
    ASSERT_TRUE(PendingCall::fromJson(good));
    // Each of the six required keys, whether missing or holding an array, makes reading fail.
    for (const char* key :
         {"callID", "occurredAt", "direction", "answered", "durationSec", "address"}) {
        QJsonObject missing = good;
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(PendingCall::fromJson(missing)) << key;
        QJsonObject mistyped = good;
        mistyped.insert(QLatin1String(key), QJsonArray());
        EXPECT_FALSE(PendingCall::fromJson(mistyped)) << key;
    }
    QJsonObject fractional = good;
    // durationSec must be a whole number: 1.5 is refused rather than rounded.
    fractional.insert(QStringLiteral("durationSec"), 1.5);
    EXPECT_FALSE(PendingCall::fromJson(fractional));
    QJsonObject badCountry = good;
    badCountry.insert(QStringLiteral("countryCode"), 7);
    EXPECT_FALSE(PendingCall::fromJson(badCountry));
    QJsonObject extra = good;
    // Unknown keys are ignored, so the extra key still reads.
    extra.insert(QStringLiteral("other"), 1);
    EXPECT_TRUE(PendingCall::fromJson(extra));
}

TEST(SyncStatusTest, Equality)
{
    EXPECT_EQ(SyncStatus::error(QStringLiteral("a")), SyncStatus::error(QStringLiteral("a")));
    EXPECT_NE(SyncStatus::error(QStringLiteral("a")), SyncStatus::error(QStringLiteral("b")));
    EXPECT_NE(SyncStatus::idle(), SyncStatus::syncing());
    // An error with an empty message must still differ from every other kind of status.
    const SyncStatus others[] = {SyncStatus::needsPermission(), SyncStatus::signedOut(),
                                 SyncStatus::idle(), SyncStatus::syncing(), SyncStatus::offline()};
    for (const SyncStatus& other : others)
        EXPECT_NE(SyncStatus::error(QString()), other);
}
