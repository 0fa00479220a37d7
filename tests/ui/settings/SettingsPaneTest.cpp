/*
 * Checks the settings pane model: the status word for each sync status, when Sync Now is offered,
 * the call-reading switches and the access recheck. The model reads and writes the
 * SyncEngineHarness's engine and settings. FullDiskAccess::recheck updates the engine's access
 * answer, and overlapping rechecks must resolve to the newest one.
 */
#include "fakes/SyncEngineHarness.h"
#include "support/CallHistoryFixture.h"
#include "support/RunTask.h"
#include "ui/settings/FullDiskAccess.h"
#include "ui/settings/SettingsPaneModel.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

TEST(SettingsPaneTest, StatusWordsAndWhenSyncNowIsOffered)
{
    struct Case {
        SyncStatus status;
        const char* text;
        bool canSync;
    };
    // Only syncing withholds Sync Now, and an error status shows its own message word for word.
    const Case cases[] = {
        {SyncStatus::needsPermission(), "Call history not readable", true},
        {SyncStatus::signedOut(), "Signed out", true},
        {SyncStatus::idle(), "Up to date", true},
        {SyncStatus::syncing(), "Syncing…", false},
        {SyncStatus::offline(), "Offline", true},
        {SyncStatus::error("HTTP 500: down"), "HTTP 500: down", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SettingsPaneModel::statusText(c.status), QString::fromUtf8(c.text));
        EXPECT_EQ(SettingsPaneModel::canSyncNow(c.status), c.canSync);
    }
}

TEST(SettingsPaneTest, SwitchesAccessAndSyncRowsReadTheEngine)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    int syncs = 0;
    // Sync Now calls this callback, so the counter shows whether it ran.
    SettingsPaneModel pane(*h.engine, [&] { ++syncs; });
    EXPECT_EQ(pane.title(), "Settings");
    CallReadingSettings& reading = pane.callReading();
    EXPECT_TRUE(reading.readIncoming()); // absent keys read as on
    EXPECT_TRUE(reading.readOutgoing());
    reading.setReadOutgoing(false);
    // The setter writes through to the stored settings and leaves the other switch on.
    EXPECT_EQ(h.settings->boolValue("readOutgoing"), false);
    EXPECT_FALSE(reading.readOutgoing());
    EXPECT_TRUE(reading.readIncoming());

    EXPECT_EQ(pane.status(), "Signed out");
    EXPECT_FALSE(pane.lastCall());
    EXPECT_EQ(pane.waitingToUpload(), "0");
    pane.syncNow();
    EXPECT_EQ(syncs, 1);

    EXPECT_EQ(reading.accessValue(), "Not readable");
    // The database appears only after the first access answer. Awaiting the recheck flips both the
    // engine and the shown value.
    writeCallHistory(h.home.callHistoryPath(), {});
    runTask(reading.recheckAccess());
    EXPECT_TRUE(h.engine->accessOK());
    EXPECT_EQ(reading.accessValue(), "Readable");
}

// Checks that overlap (the Settings window and pane both recheck) end in the answer of the
// one started last, whichever finishes last.
TEST(SettingsPaneModel, TheNewestAccessCheckSpeaksLast)
{
    SyncEngineHarness h;
    writeCallHistory(h.home.callHistoryPath(), {});
    // The older check starts while the database exists, the file is then removed, and the newer
    // check starts. The newer one finishes first, yet the older one's later answer must not
    // replace it, so access ends false.
    QCoro::Task<void> older = FullDiskAccess::recheck(*h.engine);
    ASSERT_TRUE(QFile::remove(h.home.callHistoryPath())); // gone before the newer check
    QCoro::Task<void> newer = FullDiskAccess::recheck(*h.engine);
    runTask(std::move(newer));
    runTask(std::move(older));
    EXPECT_FALSE(h.engine->accessOK());
}

} // namespace
} // namespace ringlore::test
