/*
 * Checks reading the recent-call list from a call history database placed in a scratch home
 * directory. The list is sorted newest first with equal dates ordered by descending pk, and rows
 * from other providers are dropped. Only the 300 highest pks are read, and a missing or unreadable
 * file yields nullopt along with a message that depends on the access state. After every read,
 * successful or not, the scratch runtime directory is left empty. The off-thread variant is also
 * checked to return before the file is read.
 */
#include "ui/call_list/RecentCalls.h"

#include "support/CallHistoryFixture.h"
#include "support/CallRows.h"
#include "support/RunTask.h"
#include "support/ScratchHome.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Derives the remaining fields from pk, e.g. pk 3 gives uniqueID "id-3" and address "+15550003".
// The provider defaults to the telephony one, so a row is filtered out only when a test passes
// another provider.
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

// The wording failureMessage gives when the database could not be reached at all (argument false).
const QString kNoAccess =
    QStringLiteral("No readable call history database at ~/Library/Application Support/"
                   "CallHistoryDB/CallHistory.storedata. Place a copy of your phone's call "
                   "history database there.");
// The wording failureMessage gives when the database was reachable but the read failed (argument
// true).
const QString kCannotRead = QStringLiteral("Could not read the call history database.");

} // namespace

TEST(RecentCalls, NewestFirstWithTiesInDescendingPkAndOnlyTelephony)
{
    ScratchHome home;
    // Pk 5 has the newest date, 400, but another provider, so it is dropped. Pks 2 and 4 tie at
    // 300 and come out as 4 then 2, followed by 3 at 200 and 1 at 100.
    writeCallHistory(home.callHistoryPath(), {row(1, 100), row(2, 300), row(3, 200), row(4, 300),
                                              row(5, 400, QStringLiteral("com.apple.FaceTime"))});
    EXPECT_EQ(pks(RecentCalls::read(home.callHistoryPath()).value()),
              (std::vector<qint64>{4, 2, 3, 1}));
    // The read works on a private copy in the runtime directory, and this checks that no copy
    // remains afterwards.
    EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
}

TEST(RecentCalls, ADateThatIsNotANumberSortsAsTheFarFuture)
{
    std::vector<RawCallRow> rows;
    for (auto [pk, date] :
         {std::pair{1, 100.0}, {2, std::nan("")}, {3, 300.0}, {4, 200.0}, {5, std::nan("")}})
        rows.push_back(CallRowBuilder(pk).appleDate(date));
    RecentCalls::sortNewestFirst(rows);
    // Both NaN rows lead as the far future, in the order 2 then 5, followed by 300, 200 and 100.
    EXPECT_EQ(pks(rows), (std::vector<qint64>{2, 5, 3, 4, 1}));
}

TEST(RecentCalls, ReadsOnlyTheThreeHundredHighestPks)
{
    ScratchHome home;
    std::vector<FixtureRow> rows;
    for (qint64 pk = 1; pk <= 305; ++pk)
        rows.push_back(row(pk, double(1000 - pk))); // older as pk grows
    writeCallHistory(home.callHistoryPath(), rows);
    const std::vector<qint64> got = pks(RecentCalls::read(home.callHistoryPath()).value());
    ASSERT_EQ(got.size(), 300u);
    EXPECT_EQ(got.front(), 6);
    EXPECT_EQ(got.back(), 305);
}

TEST(RecentCalls, FailureLeavesNothingOpenAndWordsTheAccessState)
{
    ScratchHome home;
    // No file has been written yet, so this covers the missing-database case.
    EXPECT_EQ(RecentCalls::read(home.callHistoryPath()), std::nullopt);
    EXPECT_EQ(RecentCalls::failureMessage(false), kNoAccess);
    EXPECT_EQ(RecentCalls::failureMessage(true), kCannotRead);

    // Opens as a private copy, but lacks the column the statement filters on.
    writeCallHistoryWithColumns(home.callHistoryPath(),
                                QStringLiteral("CREATE TABLE ZCALLRECORD (Z_PK INTEGER)"));
    // The file opens but the query fails, and the result is the same nullopt as a missing file.
    EXPECT_EQ(RecentCalls::read(home.callHistoryPath()), std::nullopt);
    EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
}

TEST(RecentCalls, TheReadRunsOffTheCallingThread)
{
    ScratchHome home;
    writeCallHistory(home.callHistoryPath(), {row(1, 100)});
    QCoro::Task<std::optional<std::vector<RawCallRow>>> reading =
        RecentCalls::readOffThread(home.callHistoryPath());
    // The task has not finished when readOffThread returns; runTask then drives it to its single
    // row.
    EXPECT_FALSE(reading.isReady()) << "the caller's thread goes on while the file is read";
    EXPECT_EQ(pks(runTask(std::move(reading)).value()), std::vector<qint64>{1});
}
