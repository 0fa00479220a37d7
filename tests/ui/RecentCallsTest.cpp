/*
 * Tests RecentCalls::load over call history databases written by the fixture. The calls come
 * newest first, only from the telephony provider, and are capped at the highest primary keys. On
 * failure the list is empty, the message depends on the access flag, and the reader is left closed
 * with no snapshot.
 */
#include "ui/call_list/RecentCalls.h"

#include "support/CallHistoryFixture.h"
#include "support/ScratchHome.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// The pk seeds both the unique id and the address, so each row is distinct; the provider defaults
// to telephony.
FixtureRow row(qint64 pk, double date, QString provider = QStringLiteral("com.apple.Telephony"))
{
    FixtureRow r;
    r.pk = pk;
    r.uniqueID = QStringLiteral("id-%1").arg(pk);
    r.address = QStringLiteral("+1555000%1").arg(pk);
    r.date = date;
    r.provider = std::move(provider);
    return r;
}

std::vector<qint64> pks(const RecentCalls& recent)
{
    std::vector<qint64> out;
    for (const RawCallRow& r : recent.calls)
        out.push_back(r.pk);
    return out;
}

const QString kNoAccess =
    QStringLiteral("Grant Full Disk Access to Ringlore in System Settings → Privacy & Security.");
const QString kCannotRead = QStringLiteral("Could not read the call history database.");

} // namespace

TEST(RecentCalls, NewestFirstWithTiesInDescendingPkAndOnlyTelephony)
{
    ScratchHome home;
    // Rows 2 and 4 share date 300, so the higher pk comes first; row 5 is the newest but is
    // FaceTime and is dropped.
    writeCallHistory(home.callHistoryPath(), {row(1, 100), row(2, 300), row(3, 200), row(4, 300),
                                              row(5, 400, QStringLiteral("com.apple.FaceTime"))});
    CallHistoryReader reader(home.callHistoryPath());
    const RecentCalls recent = RecentCalls::load(reader, true);
    EXPECT_EQ(pks(recent), (std::vector<qint64>{4, 2, 3, 1}));
    EXPECT_EQ(recent.message, std::nullopt);
    EXPECT_FALSE(reader.isOpen());
}

TEST(RecentCalls, ReadsOnlyTheThreeHundredHighestPks)
{
    ScratchHome home;
    std::vector<FixtureRow> rows;
    // Dates fall as pk rises: pk 1 gets 999 and pk 305 gets 695.
    for (qint64 pk = 1; pk <= 305; ++pk)
        rows.push_back(row(pk, double(1000 - pk))); // older as pk grows
    writeCallHistory(home.callHistoryPath(), rows);
    CallHistoryReader reader(home.callHistoryPath());
    // The 300 highest pks are 6 to 305, and newest first puts pk 6 (date 994) at the front and pk
    // 305 (date 695) at the back.
    const std::vector<qint64> got = pks(RecentCalls::load(reader, true));
    ASSERT_EQ(got.size(), 300u);
    EXPECT_EQ(got.front(), 6);
    EXPECT_EQ(got.back(), 305);
}

TEST(RecentCalls, FailureEmptiesTheListAndWordsTheAccessState)
{
    ScratchHome home;
    CallHistoryReader missing(home.callHistoryPath());
    // The same missing file gives the access hint when the flag is false and the read error when
    // it is true.
    EXPECT_EQ(RecentCalls::load(missing, false).message, kNoAccess);
    EXPECT_EQ(RecentCalls::load(missing, true).message, kCannotRead);

    // Opens, but lacks the column the statement filters on.
    writeCallHistoryWithColumns(home.callHistoryPath(),
                                QStringLiteral("CREATE TABLE ZCALLRECORD (Z_PK INTEGER)"));
    CallHistoryReader wrongSchema(home.callHistoryPath());
    const RecentCalls failed = RecentCalls::load(wrongSchema, true);
    EXPECT_TRUE(failed.calls.empty());
    EXPECT_EQ(failed.message, kCannotRead);
    // A failed load closes the reader and leaves it with no snapshot directory.
    EXPECT_FALSE(wrongSchema.isOpen());
    EXPECT_EQ(wrongSchema.snapshotDir(), std::nullopt);
}
