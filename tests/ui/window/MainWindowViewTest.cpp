/*
 * Tests MainWindowView end to end over the sync harness's fake backend and a scratch call history.
 * They cover sign-in outcomes, email prefill, sidebar badges and footer status, reloads after
 * uploads, and rebuilding the detail column per selection. Window builds, sizes and shows the
 * view, and on destruction waits until the store has stopped loading. Its badge helper reads the
 * accessible description of a sidebar row. callRow and commitment build the call-history rows and
 * backend fields that the tests write, mostly before the window exists.
 */
#include "ui/window/MainWindowView.h"

#include "account/AuthClient.h"
#include "calls/PendingCall.h"
#include "fakes/ManualTicker.h"
#include "records/CloudStore.h"
#include "records/StoredDate.h"
#include "support/CallHistoryFixture.h"
#include "support/RunTask.h"
#include "support/WidgetLookup.h"
#include "ui/common/WindowModel.h"
#include "ui/settings/FullDiskAccess.h"
#include "ui/signin/SignInView.h"
#include "ui/window/DetailStack.h"
#include "ui/window/MainWindowModel.h"
#include "ui/window/SidebarView.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Builds one call-history row: id CALL-<pk>, a number with pk padded to four digits, a 30-second
// duration only when answered, dated secondsAgo before now. For example, pk 7 gives CALL-7 and
// +12025550007.
FixtureRow callRow(qint64 pk, int originated, int answered, qint64 secondsAgo)
{
    FixtureRow row;
    row.pk = pk;
    row.uniqueID = QStringLiteral("CALL-%1").arg(pk);
    row.address = QStringLiteral("+1202555%1").arg(pk, 4, 10, QLatin1Char('0'));
    row.originated = originated;
    row.answered = answered;
    row.duration = answered ? 30 : 0;
    row.date = referenceSecondsFromDate(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo));
    return row;
}

// Backend fields for a commitment with a fixed title; the status is written exactly as given, so
// case variants can be tested.
QJsonObject commitment(const QString& status)
{
    return {{"title", QJsonObject{{"stringValue", "Call back"}}},
            {"status", QJsonObject{{"stringValue", status}}}};
}

struct Window {
    explicit Window(SyncEngineHarness& h, PaneFactory panes = {})
        : view(windowModel(h), std::make_shared<SystemSignInProviders>(), std::move(panes))
    {
        view.resize(1040, 700);
        view.show();
    }
    ~Window()
    {
        // Lets a store load still running finish before the view is destroyed.
        waitUntil([this] { return !view.model().store().loading(); });
    }

    QString badge(const QString& title) const
    {
        auto* list = view.sidebar().findChild<QListWidget*>();
        // Returns on the first exact title match; the text "(no row)" lets a missing row fail as a
        // mismatch rather than through a null item.
        for (QListWidgetItem* item : list->findItems(title, Qt::MatchExactly))
            return item->data(Qt::AccessibleDescriptionRole).toString();
        return QStringLiteral("(no row)");
    }

    MainWindowView view;
};

} // namespace

TEST(MainWindowView, AWrongPasswordStaysOnTheSignInScreenWithItsMessage)
{
    SyncEngineHarness h;
    Window w(h);
    ASSERT_TRUE(w.view.showsSignIn());
    QTest::keyClicks(findNamed<QLineEdit>(&w.view, "Email"), SyncEngineHarness::email);
    QLineEdit* password = findNamed<QLineEdit>(&w.view, "Password");
    QTest::keyClicks(password, "wrong");
    // Return in the password field starts the email sign-in.
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return showsText(&w.view, "Wrong email or password."); }));
    EXPECT_TRUE(w.view.showsSignIn());
    // The typed password survives the failure.
    EXPECT_EQ(password->text(), "wrong");
    // The engine stays signed out.
    EXPECT_EQ(h.engine->status(), SyncStatus::signedOut());
}

TEST(MainWindowView, AGoodPasswordSyncsOnceThenShowsTheSignedInWindow)
{
    SyncEngineHarness h;
    writeCallHistory(h.home.callHistoryPath(), {callRow(1, 0, 0, 60)});
    Window w(h);
    QTest::keyClicks(findNamed<QLineEdit>(&w.view, "Email"), SyncEngineHarness::email);
    QLineEdit* password = findNamed<QLineEdit>(&w.view, "Password");
    QTest::keyClicks(password, SyncEngineHarness::password);

    // Holds the next request the backend receives, so the flow started by Return stays parked and
    // the form stays busy.
    h.backend.scriptFault(h.backend.requestCount() + 1, FakeFault::held());
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return h.backend.heldCount() == 1; }));
    // The button is found under its busy caption, and it is disabled while the flow runs.
    QPushButton* button = findNamed<QPushButton>(&w.view, "Signing in…");
    EXPECT_FALSE(button->isEnabled());
    const int requests = h.backend.requestCount();
    QTest::keyClick(password, Qt::Key_Return); // no second flow while one runs
    EXPECT_EQ(h.backend.requestCount(), requests);

    h.backend.releaseHeld();
    SignInForm& form = w.view.signInView().form();
    ASSERT_TRUE(waitUntil([&] { return !form.busy(); }));
    EXPECT_EQ(h.engine->status(), SyncStatus::idle()); // the awaited cycle ran
    // Then the window's reload (joined with the one the sign-in itself set off).
    EXPECT_TRUE(waitUntil([&] { return w.view.model().store().loadedAt().has_value(); }));
    EXPECT_FALSE(w.view.showsSignIn());
    // Password and message are both cleared after a successful sign-in.
    EXPECT_EQ(form.password(), QString());
    EXPECT_EQ(form.message(), std::nullopt);
}

TEST(MainWindowView, TheSignInScreenPrefillsOnlyAnEmailAddress)
{
    // Only a stored value that is an email address is shown; the other two stored values leave the
    // field empty.
    for (auto [stored, shown] : {std::pair{"ada@example.org", "ada@example.org"},
                                 std::pair{"Apple ID", ""}, std::pair{"Google", ""}}) {
        SyncEngineHarness h;
        h.settings->setValue(AuthClient::accountEmailKey, QString::fromLatin1(stored));
        Window w(h);
        EXPECT_EQ(findNamed<QLineEdit>(&w.view, "Email")->text(), QString::fromLatin1(shown));
    }
}

TEST(MainWindowView, BadgesAndFooterFollowTheCallsTheStoreAndTheEngine)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    const qint64 day = 24 * 3600;
    // Five rows with mixed origin, answer and age, from a minute to eight days old; the badge
    // counts below come from how the model classes them.
    writeCallHistory(h.home.callHistoryPath(),
                     {callRow(1, 0, 0, 60), callRow(2, 2, 0, 2 * day), callRow(3, 0, 0, 8 * day),
                      callRow(4, 1, 0, 60), callRow(5, 0, 1, 60)});
    h.backend.putDocument(SyncEngineHarness::userId, "commitments", "c1", commitment("open"));
    h.backend.putDocument(SyncEngineHarness::userId, "commitments", "c2", commitment("done"));
    // Three statuses, open, done and Done: a Follow-ups badge of 2 shows that the two spellings of
    // done are not treated alike.
    h.backend.putDocument(SyncEngineHarness::userId, "commitments", "c3", commitment("Done"));
    Window w(h);
    CloudStore& store = w.view.model().store();
    ASSERT_TRUE(waitUntil([&] { return store.loadedAt().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return w.view.model().calls().size() == 5; }));

    EXPECT_EQ(w.badge("Missed Calls"), "2");
    EXPECT_EQ(w.badge("Follow-ups"), "2");
    // All Calls shows no badge text.
    EXPECT_EQ(w.badge("All Calls"), "");
    EXPECT_TRUE(showsText(&w.view, "Up to date · " + formatTime(*store.loadedAt())));

    // Checked without waiting, so the footer follows the engine's access flag at once.
    h.engine->setAccessOK(false);
    EXPECT_TRUE(showsText(&w.view, "Call history not readable"));

    // Scripts the next three requests to answer 500, so the reload set off by Refresh ends with a
    // store error.
    for (int i = 1; i <= 3; ++i)
        h.backend.scriptFault(h.backend.requestCount() + i, FakeFault::answer(500));
    findNamed<QToolButton>(&w.view, "Refresh")->click();
    ASSERT_TRUE(waitUntil([&] { return !store.loading() && store.error().has_value(); }));
    EXPECT_TRUE(showsText(&w.view, "Could not load iPhone data"));
}

TEST(MainWindowView, WithoutAccessTheCallsMessageAsksForIt)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    Window w(h);
    ASSERT_TRUE(waitUntil([&] { return w.view.model().callsMessage().has_value(); }));
    // With no call history written, access is reported as off and no calls load.
    EXPECT_FALSE(h.engine->accessOK());
    EXPECT_TRUE(w.view.model().calls().empty());
    EXPECT_EQ(w.view.model().callsMessage(), FullDiskAccess::accessCaption(false));
}

TEST(MainWindowView, EachUploadAndSyncNowReloadTheCalls)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    writeCallHistory(h.home.callHistoryPath(), {callRow(1, 0, 1, 600)});
    Window w(h);
    MainWindowModel& model = w.view.model();
    model.useCallRefreshTicker(std::make_unique<ManualTicker>()); // no 30-second reload
    ASSERT_TRUE(waitUntil([&] { return model.calls().size() == 1; }));
    runTask(h.engine->syncNow()); // the first cycle only sets the cursor

    // Two calls alike in kind, minute and duration: one summary text, two uploads.
    const FixtureRow first = callRow(2, 0, 1, 30);
    FixtureRow second = callRow(3, 0, 1, 30);
    // Same date as first; the two rows differ only in key, id and the number derived from pk.
    second.date = first.date;
    // Only the first row is appended now; the second follows after this cycle.
    appendCallHistory(h.home.callHistoryPath(), {first});
    runTask(h.engine->syncNow());
    const std::optional<QString> summary = h.engine->lastSummary();
    ASSERT_TRUE(summary.has_value());
    EXPECT_TRUE(waitUntil([&] { return model.calls().size() == 2; }));
    // Uploads are stored under mac_ followed by the call's unique id.
    EXPECT_TRUE(h.backend.document(SyncEngineHarness::userId, "interactions", "mac_CALL-2"));

    appendCallHistory(h.home.callHistoryPath(), {second});
    runTask(h.engine->syncNow());
    ASSERT_TRUE(h.backend.document(SyncEngineHarness::userId, "interactions", "mac_CALL-3"));
    // The second upload leaves the same summary text as the first.
    EXPECT_EQ(h.engine->lastSummary(), summary);
    EXPECT_TRUE(waitUntil([&] { return model.calls().size() == 3; }));

    appendCallHistory(h.home.callHistoryPath(), {callRow(4, 1, 1, 10)});
    // syncNowAndReload is not awaited, so the wait below covers its asynchronous finish.
    model.syncNowAndReload();
    EXPECT_TRUE(waitUntil([&] { return model.calls().size() == 4; }));
}

TEST(MainWindowView, TheDetailColumnIsRebuiltForEachSelection)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    std::vector<SidebarItem> built;
    // Records each pane the view asks for, and returns a bare widget instead of a real pane.
    PaneFactory panes = [&built](SidebarItem item, MainWindowModel&, DetailStack&) {
        built.push_back(item);
        return new QWidget;
    };
    Window w(h, panes);
    // A new window starts on the missed calls.
    EXPECT_EQ(w.view.model().selection(), SidebarItem::missed);
    w.view.model().setSelection(SidebarItem::people);
    // Pushes one screen to check below that changing the selection resets the stack.
    w.view.detail().push(new QWidget);
    EXPECT_EQ(w.view.detail().depth(), 1);
    // Clearing the selection empties the stack and rebuilds the missed pane, which is the third
    // entry in built.
    w.view.model().setSelection(std::nullopt);
    EXPECT_EQ(w.view.detail().depth(), 0);
    EXPECT_EQ(built, (std::vector{SidebarItem::missed, SidebarItem::people, SidebarItem::missed}));
}
