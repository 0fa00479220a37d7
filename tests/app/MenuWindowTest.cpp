/*
 * Drives a real MenuWindow off a harness-run SyncEngine through ready, a held upload, a finished
 * sync and a failed one, and checks its labels and buttons at each step. Menu looks up widgets by
 * button text or by label accessible name. call builds a call-history row, and a new row is
 * appended before each later sync.
 */
#include "app/MenuWindow.h"

#include "calls/PendingCall.h"
#include "fakes/SyncEngineHarness.h"
#include "support/CallHistoryFixture.h"
#include "support/RunTask.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

struct Menu {
    explicit Menu(SyncEngine& engine) : window(engine) { window.show(); }

    QPushButton* button(const QString& text) const
    {
        // Throws instead of returning null, so a missing widget fails the test at the lookup
        // rather than crashing later.
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        throw std::runtime_error("no button");
    }
    QLabel* label(const QString& name) const
    {
        for (QLabel* l : window.findChildren<QLabel*>()) {
            // Labels are matched by accessible name, not text, because their text is what the test
            // checks.
            if (l->accessibleName() == name)
                return l;
        }
        throw std::runtime_error("no label");
    }

    MenuWindow window;
};

FixtureRow call(qint64 pk)
{
    FixtureRow row;
    row.pk = pk;
    // The unique ID follows the pk, so call(2) gives CALL-2 and the rows stay distinct.
    row.uniqueID = QStringLiteral("CALL-%1").arg(pk);
    row.address = QStringLiteral("+12025550142");
    row.answered = 1;
    row.duration = 65;
    // Dated one minute before the current UTC time, so the row is recent whenever the test runs.
    row.date = referenceSecondsFromDate(QDateTime::currentDateTimeUtc().addSecs(-60));
    return row;
}

} // namespace

TEST(MenuWindow, FollowsTheEngineThroughSyncingAnErrorAndASummary)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    writeCallHistory(h.home.callHistoryPath(), {call(1)});
    Menu menu(*h.engine);
    // Before any sync the menu reads Signed out, even though the harness starts signed in. The
    // first syncNow moves it to Ready.
    EXPECT_EQ(menu.label("Status")->text(), "Signed out");
    EXPECT_FALSE(menu.label("Last call")->isVisibleTo(&menu.window));
    runTask(h.engine->syncNow()); // sets the cursor
    EXPECT_EQ(menu.label("Status")->text(), "Ready");

    appendCallHistory(h.home.callHistoryPath(), {call(2)});
    // The next request is held by the fake backend, so the cycle stays in flight until
    // releaseHeld. Waiting for a held count of 1 proves the engine is mid-sync.
    h.backend.scriptFault(h.backend.requestCount() + 1, FakeFault::held());
    QCoro::Task<void> cycle = h.engine->syncNow();
    ASSERT_TRUE(waitUntil([&] { return h.backend.heldCount() == 1; }));
    EXPECT_EQ(menu.label("Status")->text(), "Syncing…");
    EXPECT_FALSE(menu.button("Sync Now")->isEnabled());
    // Only Sync Now is disabled while syncing; the other entries stay usable.
    for (const char* other : {"Open Ringlore", "Settings…", "Quit Ringlore Mac"})
        EXPECT_TRUE(menu.button(other)->isEnabled()) << other;
    h.backend.releaseHeld();
    runTask(std::move(cycle));
    ASSERT_TRUE(h.engine->lastSummary().has_value());
    EXPECT_EQ(menu.label("Last call")->text(), *h.engine->lastSummary());
    EXPECT_TRUE(menu.label("Last call")->isVisibleTo(&menu.window));

    appendCallHistory(h.home.callHistoryPath(), {call(3)});
    // The next two requests both answer 500, and the engine ends in the Error kind.
    for (int i = 1; i <= 2; ++i)
        h.backend.scriptFault(h.backend.requestCount() + i,
                              FakeFault::answer(500, errorBody("boom")));
    runTask(h.engine->syncNow());
    ASSERT_EQ(h.engine->status().kind(), SyncStatus::Kind::Error);
    EXPECT_EQ(menu.label("Status")->text(), h.engine->status().errorText());
    EXPECT_TRUE(menu.button("Sync Now")->isEnabled());
    // call(3) was never uploaded, so the waiting count reads 1.
    EXPECT_EQ(menu.label("Waiting to upload")->text(), "Waiting to upload: 1");
}
