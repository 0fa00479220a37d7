/*
 * Keyboard tests for the main window. The fixture seeds the backend with one person, one note, an
 * open and a done commitment, and two call-history rows. open() then places MainWindowView inside
 * a top-level QWidget, so focus and key clicks go through a real active window. Tests call open()
 * first; it activates the window and, when signed in, waits until people and calls have both
 * loaded. TearDown waits for any store load still running. The checks cover first focus on the
 * sign-in screen, shortcut keys, back navigation through the detail stack, and Tab order against
 * reading order through tabChain and readingOrderBreak.
 */
#include "account/AuthClient.h"
#include "calls/PendingCall.h"
#include "fakes/FirestoreValues.h"
#include "records/CloudStore.h"
#include "support/CallHistoryFixture.h"
#include "support/FocusChain.h"
#include "support/RunTask.h"
#include "support/WidgetLookup.h"
#include "ui/common/WindowModel.h"
#include "ui/followups/FollowUpEditorView.h"
#include "ui/signin/SignInView.h"
#include "ui/window/DetailNavigator.h"
#include "ui/window/DetailStack.h"
#include "ui/window/MainWindowModel.h"
#include "ui/window/MainWindowPanes.h"
#include "ui/window/MainWindowView.h"
#include "ui/window/SidebarView.h"

#include <QAction>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// The main window's content in a top-level window, over the fake backend, with the app's
// panes.
class MainWindowKeys : public ::testing::Test {
protected:
    // Seeding happens in the constructor, before any test calls open(), so the window's first load
    // already sees the data; SignInKeys passes signedOut instead of the default.
    explicit MainWindowKeys(SyncEngineHarness::Start start = SyncEngineHarness::Start::signedIn)
        : h(start)
    {
        // The phone is nested as an array of maps, each map holding a value field; its digits are
        // the same as the call rows' address, apart from spacing.
        h.backend.putDocument(
            SyncEngineHarness::userId, "people", "ada",
            {{"firstName", text("Ada")},
             {"lastName", text("Lovelace")},
             {"phones",
              QJsonObject{
                  {"arrayValue",
                   QJsonObject{
                       {"values",
                        QJsonArray{QJsonObject{
                            {"mapValue",
                             QJsonObject{
                                 {"fields",
                                  QJsonObject{{"value", text("+44 20 7946 0001")}}}}}}}}}}}}});
        h.backend.putDocument(SyncEngineHarness::userId, "interactions", "n1",
                              {{"personId", text("ada")}, {"summary", text("Lunch")}});
        // Two commitments with the same title, using their status as document id, one open and one
        // done.
        for (const char* status : {"open", "done"}) {
            h.backend.putDocument(SyncEngineHarness::userId, "commitments", status,
                                  {{"personId", text("ada")},
                                   {"title", text("Send the draft")},
                                   {"status", text(QString::fromLatin1(status))}});
        }
        // The first call row, dated a minute before now; the outgoing row below is copied from it.
        FixtureRow missed;
        missed.pk = 1;
        missed.uniqueID = QStringLiteral("CALL-1");
        missed.address = QStringLiteral("+442079460001");
        missed.originated = 0;
        missed.date = referenceSecondsFromDate(QDateTime::currentDateTimeUtc().addSecs(-60));
        // The copy keeps this row's address and date and differs only in key, unique id,
        // originated, answered and a 30-second duration.
        FixtureRow outgoing = missed;
        outgoing.pk = 2;
        outgoing.uniqueID = QStringLiteral("CALL-2");
        outgoing.originated = 1;
        outgoing.answered = 1;
        outgoing.duration = 30;
        writeCallHistory(h.home.callHistoryPath(), {missed, outgoing});
    }

    void open()
    {
        // The view is parented to the window and fills it through a zero-margin layout at a fixed
        // size.
        view = new MainWindowView(windowModel(h), std::make_shared<SystemSignInProviders>(),
                                  mainWindowPanes(), &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(1040, 700);
        // An ASSERT inside a void helper only returns from open(); the test still runs on but is
        // marked failed.
        ASSERT_TRUE(activate(&window));
        // Only a signed-in window loads data; the sign-in screen has nothing to wait for.
        if (view->model().signedIn()) {
            ASSERT_TRUE(waitUntil([this] {
                return !view->model().store().people().empty() && !view->model().calls().empty();
            }));
        }
    }

    void TearDown() override
    {
        // Lets a store load that is still running settle before the view and the fixture's members
        // are destroyed.
        if (view)
            waitUntil([this] { return !view->model().store().loading(); });
    }

    void press(QKeyCombination keys)
    {
        // Keys go to whatever widget has focus, as with real typing, and to the window when
        // nothing is focused.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    }

    SyncEngineHarness h;
    QWidget window;
    MainWindowView* view = nullptr;
};

class SignInKeys : public MainWindowKeys {
protected:
    // The same window, started signed out so that the sign-in view shows.
    SignInKeys() : MainWindowKeys(SyncEngineHarness::Start::signedOut) {}
};

} // namespace

TEST_F(SignInKeys, TypingStartsInTheEmailField)
{
    open();
    ASSERT_TRUE(view->showsSignIn());
    // With no stored email, first focus lands in the Email field.
    EXPECT_EQ(window.focusWidget(), findNamed<QLineEdit>(view, "Email"));
}

TEST_F(SignInKeys, TypingStartsInThePasswordFieldOnceTheEmailIsKnown)
{
    // A stored account email is prefilled, and first focus then moves on to Password.
    h.settings->setValue(AuthClient::accountEmailKey, SyncEngineHarness::email);
    open();
    EXPECT_EQ(findNamed<QLineEdit>(view, "Email")->text(), SyncEngineHarness::email);
    EXPECT_EQ(window.focusWidget(), findNamed<QLineEdit>(view, "Password"));
}

TEST_F(SignInKeys, TabFollowsReadingOrder)
{
    open();
    const QList<QWidget*> chain = tabChain(&window);
    EXPECT_GE(chain.size(), 3); // Google, e-mail, password; the e-mail button once typed
    // readingOrderBreak returns an empty string when the chain keeps reading order; any other text
    // shows up in the failure message.
    EXPECT_EQ(readingOrderBreak(chain).toStdString(), "");
}

TEST_F(MainWindowKeys, F5AndCtrlRRefresh)
{
    open();
    QAction* refresh = nullptr;
    // Finds the action by its visible text; if several actions match, the last one wins.
    for (QAction* action : view->findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Refresh"))
            refresh = action;
    }
    ASSERT_NE(refresh, nullptr);
    QSignalSpy triggered(refresh, &QAction::triggered);
    // Counts emissions of callsChanged, to show that a refresh actually reloads the calls.
    QSignalSpy loads(&view->model(), &MainWindowModel::callsChanged);
    press(Qt::Key_F5);
    press(Qt::CTRL | Qt::Key_R);
    // F5 and Ctrl+R trigger the same action.
    EXPECT_EQ(triggered.count(), 2);
    // Loads still running from the window's first show may replace a refresh's own.
    EXPECT_TRUE(waitUntil([&] { return loads.count() >= 1; }));
}

TEST_F(MainWindowKeys, CtrlFFocusesTheSearchOfThePaneOnScreen)
{
    open();
    for (auto [item, search] : {std::pair{SidebarItem::people, "Search people"},
                                std::pair{SidebarItem::notes, "Search notes"}}) {
        view->model().setSelection(item);
        // Focus starts in the sidebar on each round, so Ctrl+F has to move it into the selected
        // pane's search field.
        view->sidebar().setFocus();
        press(Qt::CTRL | Qt::Key_F);
        EXPECT_EQ(QApplication::focusWidget(), findNamed<QLineEdit>(view, search)) << search;
    }
}

TEST_F(MainWindowKeys, AltLeftAndEscapeGoBackFromThePersonAndNoteScreens)
{
    open();
    view->model().setSelection(SidebarItem::people);
    DetailStack& stack = view->detail();
    // Pushes person and note screens onto the same stack that the back keys pop.
    DetailNavigator navigator(view->model(), stack);
    const CloudPerson ada = view->model().store().people().front();
    const CloudInteraction lunch = view->model().store().interactions().front();

    for (QKeyCombination back :
         {QKeyCombination(Qt::ALT | Qt::Key_Left), QKeyCombination(Qt::Key_Escape)}) {
        navigator.showPerson(ada);
        navigator.showNote(lunch);
        ASSERT_EQ(stack.depth(), 2);
        press(back);
        EXPECT_EQ(stack.depth(), 1);
        press(back);
        EXPECT_EQ(stack.depth(), 0);
        press(back); // nothing left to go back from
        EXPECT_EQ(stack.depth(), 0);
    }
}

// Tab reads each pane as it is laid out: the sidebar, then the pane top to bottom, left to
// right; the same on the person and note screens.
TEST_F(MainWindowKeys, TabFollowsReadingOrderOnEveryPane)
{
    open();
    for (SidebarItem item : allSidebarItems) {
        if (item == SidebarItem::privateSpace) // its own views, tested with them
            continue;
        SCOPED_TRACE(rawValue(item).toStdString());
        view->model().setSelection(item);
        // Lets the newly selected pane lay out before its tab chain is read.
        QCoreApplication::processEvents();
        const QList<QWidget*> chain = tabChain(&window);
        EXPECT_GE(chain.size(), 2);
        EXPECT_EQ(readingOrderBreak(chain).toStdString(), "");
    }
    view->model().setSelection(SidebarItem::people);
    DetailNavigator navigator(view->model(), view->detail());
    navigator.showPerson(view->model().store().people().front());
    // The person and note screens pushed over the people pane must keep reading order too.
    EXPECT_EQ(readingOrderBreak(tabChain(&window)).toStdString(), "");
    navigator.showNote(view->model().store().interactions().front());
    EXPECT_EQ(readingOrderBreak(tabChain(&window)).toStdString(), "");
}

TEST_F(MainWindowKeys, TabFollowsReadingOrderInTheEditorSheets)
{
    open();
    MainWindowModel& model = view->model();
    DetailNavigator navigator(model, view->detail());
    const CloudPerson ada = model.store().people().front();
    ASSERT_FALSE(model.calls().empty());
    // Three dialogs parented to the window: the navigator builds the note and call sheets, and the
    // follow-up sheet is built directly.
    const std::pair<const char*, QDialog*> sheets[] = {
        {"note", navigator.noteEditor(ada, &window)},
        {"follow-up", new FollowUpEditorView(model.store(), ada, &window)},
        {"call", navigator.callEditor(model.calls().front(), std::nullopt, &window)},
    };
    for (const auto& [name, sheet] : sheets) {
        // open() shows the sheet window-modal without blocking, so the test can activate it and
        // read its chain.
        sheet->open();
        ASSERT_TRUE(activate(sheet)) << name;
        const QList<QWidget*> chain = tabChain(sheet);
        EXPECT_GE(chain.size(), 3) << name;
        EXPECT_EQ(readingOrderBreak(chain).toStdString(), "") << name;
        // Rejecting each sheet closes it before the next one opens, so only one sheet is active at
        // a time.
        sheet->reject();
    }
}
