/*
 * Tests the profile (account) pane and the settings pane models over a signed-in or signed-out
 * sync engine harness. The account pane's counts and date follow the window model's store as
 * documents are put in the fake backend and reloaded. A failed reload surfaces the store's error
 * while the last good counts stay. The settings pane's status words and call-reading switches are
 * checked against the engine and settings. A final test runs two overlapping access rechecks out
 * of order.
 */
#include "account/AuthClient.h"
#include "records/CloudStore.h"
#include "records/StoredDate.h"
#include "support/CallHistoryFixture.h"
#include "support/RunTask.h"
#include "ui/WindowModel.h"
#include "ui/account/AccountPaneModel.h"
#include "ui/settings/FullDiskAccess.h"
#include "ui/settings/SettingsPaneModel.h"
#include "ui/window/MainWindowModel.h"

#include <QFile>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

// Fields are in Firestore's typed form, each value wrapped in a stringValue object.
QJsonObject titled(const QString& status)
{
    return {{"title", QJsonObject{{"stringValue", "Call back"}}},
            {"status", QJsonObject{{"stringValue", status}}}};
}

QJsonObject named(const QString& first)
{
    return {{"firstName", QJsonObject{{"stringValue", first}}}};
}

TEST(AccountPaneTest, CountsAndDatesFollowTheStore)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    const auto window = windowModel(h);
    AccountPaneModel pane(*h.engine, window->store());
    EXPECT_EQ(pane.title(), "Profile");
    EXPECT_EQ(pane.peopleCount(), "0");
    EXPECT_EQ(pane.notesCount(), "0");
    EXPECT_EQ(pane.openFollowUpsCount(), "0");
    EXPECT_EQ(pane.lastRefreshed(), "—");
    EXPECT_FALSE(pane.error());

    for (const char* id : {"p1", "p2"})
        h.backend.putDocument(SyncEngineHarness::userId, "people", id, named(id));
    h.backend.putDocument(SyncEngineHarness::userId, "interactions", "n1", {});
    // Only the exact "done" counts as completed, so "Done" and "open" make two open follow-ups.
    h.backend.putDocument(SyncEngineHarness::userId, "commitments", "c1", titled("done"));
    h.backend.putDocument(SyncEngineHarness::userId, "commitments", "c2", titled("Done"));
    h.backend.putDocument(SyncEngineHarness::userId, "commitments", "c3", titled("open"));
    int changes = 0;
    QObject::connect(&pane, &AccountPaneModel::changed, [&] { ++changes; });
    runTask(window->store().reload());
    EXPECT_GT(changes, 0);
    EXPECT_EQ(pane.peopleCount(), "2");
    EXPECT_EQ(pane.notesCount(), "1");
    EXPECT_EQ(pane.openFollowUpsCount(), "2");
    // The shown date is the store's loadedAt run through the same stored-date and formatting
    // helpers.
    EXPECT_EQ(pane.lastRefreshed(), formatDate(storedDateText(*window->store().loadedAt())));

    // One fault is scripted for each of the next three request numbers, so every request of the
    // next reload answers 500.
    for (int i = 1; i <= 3; ++i)
        h.backend.scriptFault(h.backend.requestCount() + i,
                              FakeFault::answer(500, errorBody("down")));
    runTask(window->store().reload());
    EXPECT_EQ(pane.error(), window->store().error());
    EXPECT_TRUE(pane.error().has_value());
    EXPECT_EQ(pane.peopleCount(), "2"); // the last good load stays
}

TEST(AccountPaneTest, TheAccountNameIsTheStoredTextOrAFallback)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    const auto window = windowModel(h);
    AccountPaneModel pane(*h.engine, window->store());
    EXPECT_EQ(pane.accountName(), SyncEngineHarness::email);
    h.settings->setValue(AuthClient::accountEmailKey, QStringLiteral("Apple ID"));
    EXPECT_EQ(pane.accountName(), "Apple ID");
    h.settings->remove(AuthClient::accountEmailKey);
    EXPECT_EQ(pane.accountName(), "Ringlore account");
    EXPECT_EQ(AccountPaneModel::lastRefreshedText(std::nullopt), "—");
}

TEST(AccountPaneTest, SignOutForgetsTheSessionAtOnceAndTheCycleShowsSignedOut)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    const auto window = windowModel(h);
    AccountPaneModel pane(*h.engine, window->store());
    // Token, keyring entry and e-mail key are all gone right after the call returns; only the
    // status change waits for the engine's cycle.
    pane.signOut();
    EXPECT_FALSE(h.engine->auth().tokens());
    EXPECT_FALSE(h.secrets->peek(AuthClient::keyringService, AuthClient::keyringAccount));
    EXPECT_FALSE(h.settings->contains(AuthClient::accountEmailKey));
    ASSERT_TRUE(waitUntil([&] { return h.engine->status() == SyncStatus::signedOut(); }));
    pane.signOut(); // again: nothing more to forget
    EXPECT_FALSE(h.engine->auth().tokens());
}

TEST(SettingsPaneTest, StatusWordsAndWhenSyncNowIsOffered)
{
    struct Case {
        SyncStatus status;
        const char* text;
        bool canSync;
    };
    // Only syncing withholds Sync Now; an error status is shown as its own message text.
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
    // syncNow is routed to this callback, so the count shows it was called exactly once.
    SettingsPaneModel pane(*h.engine, [&] { ++syncs; });
    EXPECT_EQ(pane.title(), "Settings");
    CallReadingSettings& reading = pane.callReading();
    // Neither key is stored yet in the scratch settings.
    EXPECT_TRUE(reading.readIncoming()); // absent keys read as on
    EXPECT_TRUE(reading.readOutgoing());
    reading.setReadOutgoing(false);
    // The switch writes through to the shared settings under the key "readOutgoing".
    EXPECT_EQ(h.settings->boolValue("readOutgoing"), false);
    EXPECT_FALSE(reading.readOutgoing());
    EXPECT_TRUE(reading.readIncoming());

    EXPECT_EQ(pane.status(), "Signed out");
    EXPECT_FALSE(pane.lastCall());
    EXPECT_EQ(pane.waitingToUpload(), "0");
    pane.syncNow();
    EXPECT_EQ(syncs, 1);

    EXPECT_EQ(reading.accessValue(), "Not readable");
    writeCallHistory(h.home.callHistoryPath(), {});
    // The recheck updates the engine's accessOK, and the row text follows it.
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
    QCoro::Task<void> older = FullDiskAccess::recheck(*h.engine);
    ASSERT_TRUE(QFile::remove(h.home.callHistoryPath())); // gone before the newer check
    QCoro::Task<void> newer = FullDiskAccess::recheck(*h.engine);
    // The newer task runs to completion first, so the older one, which saw the file, finishes last
    // and must not overwrite the newer answer.
    runTask(std::move(newer));
    runTask(std::move(older));
    EXPECT_FALSE(h.engine->accessOK());
}

} // namespace
} // namespace ringlore::test
