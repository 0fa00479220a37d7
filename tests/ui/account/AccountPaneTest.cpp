/*
 * Checks the account pane model against a signed-in harness and the window's store. Documents are
 * put on the fake backend and reach the pane only after store().reload(), which emits changed.
 * Counts and the last-refreshed text follow each successful reload, the account name follows the
 * stored email setting, and signOut clears the session. Scripted faults make a reload fail, so the
 * pane's error can be compared with the store's.
 */
#include "account/AuthClient.h"
#include "records/CloudStore.h"
#include "records/StoredDate.h"
#include "support/RunTask.h"
#include "ui/account/AccountPaneModel.h"
#include "ui/common/WindowModel.h"
#include "ui/window/MainWindowModel.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

// A commitment document titled "Call back" whose status field holds the given string as a typed
// string value.
QJsonObject titled(const QString& status)
{
    return {{"title", QJsonObject{{"stringValue", "Call back"}}},
            {"status", QJsonObject{{"stringValue", status}}}};
}

// A person document with only a first name, given as a typed string value.
QJsonObject named(const QString& first)
{
    return {{"firstName", QJsonObject{{"stringValue", first}}}};
}

// Before any reload, the counts read "0" and the date reads as an em dash. Of the three
// commitments, only the one whose status is the exact lowercase "done" is closed, so the open
// count is 3 − 1 = 2.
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
    EXPECT_EQ(pane.lastRefreshed(), formatDate(storedDateText(*window->store().loadedAt())));

    // A 500 answer is scripted for each of the next three request numbers, so the reload fails.
    // The pane then shows the store's error.
    for (int i = 1; i <= 3; ++i)
        h.backend.scriptFault(h.backend.requestCount() + i,
                              FakeFault::answer(500, errorBody("down")));
    runTask(window->store().reload());
    EXPECT_EQ(pane.error(), window->store().error());
    EXPECT_TRUE(pane.error().has_value());
    EXPECT_EQ(pane.peopleCount(), "2"); // the last good load stays
}

// The name is read from the settings on each call, so changes after construction show up. With the
// key removed, the name falls back to fixed text, and a missing refresh date reads as an em dash.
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

// signOut clears tokens, the keyring entry and the email at once. The status change comes later
// through the sync cycle, so it is polled. A second signOut with nothing stored must not bring the
// tokens back.
TEST(AccountPaneTest, SignOutForgetsTheSessionAtOnceAndTheCycleShowsSignedOut)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    const auto window = windowModel(h);
    AccountPaneModel pane(*h.engine, window->store());
    pane.signOut();
    EXPECT_FALSE(h.engine->auth().tokens());
    EXPECT_FALSE(h.secrets->peek(AuthClient::keyringService, AuthClient::keyringAccount));
    EXPECT_FALSE(h.settings->contains(AuthClient::accountEmailKey));
    ASSERT_TRUE(waitUntil([&] { return h.engine->status() == SyncStatus::signedOut(); }));
    pane.signOut(); // again: nothing more to forget
    EXPECT_FALSE(h.engine->auth().tokens());
}

} // namespace
} // namespace ringlore::test
