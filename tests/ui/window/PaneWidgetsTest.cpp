/*
 * Widget-level tests of each pane, alone and inside MainWindowView. SetUp seeds the backend with
 * two people, a note and an open commitment, then loads them into a MainWindowModel. Panes get a
 * RecordingNavigator, so clicks and key presses are checked by what they asked to open rather than
 * by real screens. Most tests also assert that unnamedControls returns an empty list. The last
 * test feeds each string in textsLikeMarkup through details, error lines and a message box, and
 * checks that it shows as written and that loadedBy returns nothing.
 */
#include "account/AuthClient.h"
#include "calls/PendingCall.h"
#include "fakes/FirestoreValues.h"
#include "fakes/RecordingNavigator.h"
#include "records/CloudStore.h"
#include "support/CallHistoryFixture.h"
#include "support/RunTask.h"
#include "support/ShownText.h"
#include "support/WidgetLookup.h"
#include "ui/account/AccountPane.h"
#include "ui/call_list/CallsPane.h"
#include "ui/call_list/CallsPaneModel.h"
#include "ui/common/DetailRows.h"
#include "ui/common/PaneNavigator.h"
#include "ui/common/WindowModel.h"
#include "ui/followups/FollowUpsPane.h"
#include "ui/followups/FollowUpsPaneModel.h"
#include "ui/notes/NoteDetailView.h"
#include "ui/notes/NotesPane.h"
#include "ui/people/PeoplePane.h"
#include "ui/people/PeoplePaneModel.h"
#include "ui/people/PersonDetailView.h"
#include "ui/settings/FullDiskAccess.h"
#include "ui/settings/SettingsPane.h"
#include "ui/window/DetailStack.h"
#include "ui/window/MainWindowModel.h"
#include "ui/window/MainWindowPanes.h"
#include "ui/window/MainWindowView.h"
#include "widgets/InitialsBadge.h"
#include "widgets/ViewStyle.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QJsonDocument>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

// Wraps each pair as a stringValue field; for example, {{"a", "x"}} gives {"a": {"stringValue":
// "x"}}, and a repeated key overwrites the earlier one.
QJsonObject stringFields(std::initializer_list<std::pair<const char*, QString>> fields)
{
    QJsonObject out;
    for (const auto& [key, value] : fields)
        out.insert(QString::fromLatin1(key), QJsonObject{{"stringValue", value}});
    return out;
}

// A call row with id C<pk> and a 30-second duration only when answered; originated is left at
// FixtureRow's default.
FixtureRow call(qint64 pk, double date, int answered, const QString& address)
{
    FixtureRow row;
    row.pk = pk;
    row.uniqueID = QStringLiteral("C%1").arg(pk);
    row.date = date;
    row.answered = answered;
    row.duration = answered ? 30 : 0;
    row.address = address;
    return row;
}

// What assistive technology reads as widget's name.
QString accessibleName(QWidget* widget)
{
    // A null widget yields an empty name, so a missing child fails the comparison instead of
    // crashing.
    return widget ? QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name)
                  : QString();
}

class PaneWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Documents are seeded before the model is built, and the store is reloaded synchronously,
        // so each test starts with all of them loaded.
        put("people", "ada",
            stringFields({{"firstName", "Ada"}, {"lastName", "Lovelace"}, {"company", "Engines"}}));
        // Grace's phone is a plain stringValue inside the array, not a map.
        QJsonObject grace = stringFields({{"firstName", "Grace"}, {"lastName", "Hopper"}});
        grace.insert(
            "phones",
            QJsonObject{
                {"arrayValue", QJsonObject{{"values", QJsonArray{QJsonObject{
                                                          {"stringValue", "+1 202 555 0142"}}}}}}});
        put("people", "grace", grace);
        put("interactions", "n1", stringFields({{"personId", "ada"}, {"summary", "Lunch"}}));
        put("commitments", "c1",
            stringFields({{"personId", "ada"}, {"title", "Send the draft"}, {"status", "open"}}));
        window = windowModel(h);
        runTask(window->store().reload());
    }

    void put(const char* collection, const char* id, const QJsonObject& fields)
    {
        h.backend.putDocument(SyncEngineHarness::userId, collection, id, fields);
    }

    // Centre of a list row, used as the point for mouse clicks on it.
    static QPoint rowCentre(QListView* list, int row)
    {
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    // Declared before window, so the model built from it is destroyed first.
    SyncEngineHarness h{SyncEngineHarness::Start::signedIn};
    std::unique_ptr<MainWindowModel> window;
    RecordingNavigator navigator;
};

TEST_F(PaneWidgetsTest, CallRowsOpenTheirPersonAndTheNoteButtonOpensTheCallEditor)
{
    const double now = referenceSecondsFromDate(QDateTime::currentDateTimeUtc());
    writeCallHistory(h.home.callHistoryPath(),
                     {call(1, now - 60, 1, "+12025550142"), call(2, now - 120, 0, "+15550000000")});
    runTask(window->loadCalls());
    // The pane is built by hand and fed the window's calls directly, with no MainWindowView
    // involved.
    CallsPane pane(SidebarItem::recents, window->store(), window->macContacts(), navigator);
    pane.model().setCalls(window->calls(), window->callsMessage());
    pane.resize(800, 500);
    pane.show();
    auto* list = pane.findChild<QListView*>();
    ASSERT_EQ(pane.model().entries().size(), 3u); // the day, then the two calls
    EXPECT_TRUE(showsText(&pane, "2 calls"));
    EXPECT_EQ(unnamedControls(&pane), QStringList());

    // Row 1 is the newer call, to Grace's number, so clicking it opens her.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
    EXPECT_EQ(navigator.people, QStringList{"grace"});
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 2)); // not a link
    EXPECT_EQ(navigator.people, QStringList{"grace"});

    // A click 16 pixels inside the row's right edge hits the note button rather than the row.
    const QRect row = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(row.right() - 16, row.center().y()));
    EXPECT_EQ(navigator.callSheets, QStringList{"C2/"});
    // The pane holds a call target while the sheet is open and drops it once the sheet is
    // rejected.
    EXPECT_TRUE(pane.model().callTarget());
    ASSERT_TRUE(navigator.open);
    navigator.open->reject();
    EXPECT_FALSE(pane.model().callTarget());
}

TEST_F(PaneWidgetsTest, TheUnavailableStateOffersTheCallHistoryFolder)
{
    runTask(window->loadCalls()); // no call history in the scratch home
    CallsPane pane(SidebarItem::missed, window->store(), window->macContacts(), navigator);
    pane.model().setCalls(window->calls(), window->callsMessage());
    pane.show();
    EXPECT_TRUE(showsText(&pane, "Call history unavailable"));
    EXPECT_TRUE(showsText(&pane, FullDiskAccess::accessCaption(false)));
    // The folder button must exist under this accessible name.
    EXPECT_NO_THROW(findNamed<QPushButton>(&pane, "Open Call History Folder"));
    EXPECT_EQ(unnamedControls(&pane), QStringList());
}

TEST_F(PaneWidgetsTest, ThePeopleSearchFieldFiltersAndReturnOpensThePerson)
{
    PeoplePane pane(window->store(), false, navigator);
    pane.show();
    EXPECT_EQ(unnamedControls(&pane), QStringList());
    QLineEdit* search = findNamed<QLineEdit>(&pane, "Search people");
    // Surrounding spaces and a partial number still match Grace's phone.
    QTest::keyClicks(search, " 0142 ");
    EXPECT_EQ(pane.model().rowCount(), 1);
    // The pane shows the filtered count, here 1.
    EXPECT_TRUE(showsText(&pane, "1"));
    auto* list = pane.findChild<QListView*>();
    // Return on the current row opens that person.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(navigator.people, QStringList{"grace"});

    // A search that matches no one shows the empty-state title and hint.
    search->setText("zz");
    EXPECT_TRUE(showsText(&pane, "No results"));
    EXPECT_TRUE(showsText(&pane, "Try another name or number."));
}

TEST_F(PaneWidgetsTest, ANoteRowOpensTheNote)
{
    NotesPane pane(window->store(), navigator);
    pane.show();
    EXPECT_EQ(unnamedControls(&pane), QStringList());
    auto* list = pane.findChild<QListView*>();
    // Row 0 is the only note.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 0));
    EXPECT_EQ(navigator.notes, QStringList{"n1"});
}

TEST_F(PaneWidgetsTest, TheFollowUpToggleShowsAFailureAlongTheBottom)
{
    FollowUpsPane pane(window->store(), false);
    pane.resize(700, 400);
    pane.show();
    EXPECT_EQ(unnamedControls(&pane), QStringList());
    auto* list = pane.findChild<QListView*>();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The next request, the toggle's write, answers 403 with an error body.
    h.backend.scriptFault(h.backend.requestCount() + 1, FakeFault::answer(403, errorBody("nope")));
    // A click 20 pixels inside the row's left edge hits the done toggle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(row.left() + 20, row.center().y()));
    ASSERT_TRUE(waitUntil([&] { return showsText(&pane, "Access denied: nope"); }));
    // The row stays in the list after the failed toggle.
    EXPECT_EQ(pane.model().rowCount(), 1);
}

TEST_F(PaneWidgetsTest, ProfileAndSettingsShowTheirRowsAndActions)
{
    AccountPane profile(*h.engine, window->store());
    profile.show();
    EXPECT_EQ(unnamedControls(&profile), QStringList());
    EXPECT_TRUE(showsText(&profile, SyncEngineHarness::email));
    EXPECT_TRUE(showsText(&profile, "Same account as Ringlore on your iPhone"));
    findNamed<QPushButton>(&profile, "Sign Out")->click();
    // Sign Out leaves the engine without tokens.
    EXPECT_FALSE(h.engine->auth().tokens());

    int syncs = 0;
    // An empty call history file lets the access probe succeed.
    writeCallHistory(h.home.callHistoryPath(), {});
    // The settings pane is given a sync callback; the counter shows that Sync Now calls it exactly
    // once.
    SettingsPane settings(*h.engine, [&] { ++syncs; });
    settings.show(); // the access probe runs as it comes on screen
    ASSERT_TRUE(waitUntil([&] { return h.engine->accessOK(); }));
    EXPECT_EQ(unnamedControls(&settings), QStringList());
    EXPECT_TRUE(h.engine->accessOK());
    EXPECT_TRUE(showsText(&settings, "Readable"));
    // With no rows in the history, no last-call line appears.
    EXPECT_FALSE(showsText(&settings, "Last call"));
    findNamed<QPushButton>(&settings, "Sync Now")->click();
    EXPECT_EQ(syncs, 1);
    findNamed<QCheckBox>(&settings, "Read incoming calls")->click();
    // The click stores readIncoming as false in settings.
    EXPECT_EQ(h.settings->boolValue("readIncoming"), false);
}

TEST_F(PaneWidgetsTest, EachSidebarItemGetsItsPaneAndRowsPushTheirScreens)
{
    // The view takes over the fixture's model, and window is empty after this move.
    MainWindowView view(std::move(window), std::make_shared<SystemSignInProviders>(),
                        mainWindowPanes());
    view.resize(1040, 700);
    view.show();
    MainWindowModel& model = view.model();
    DetailStack& detail = view.detail();
    ASSERT_TRUE(waitUntil([&] { return !model.store().loading(); }));
    struct Case {
        SidebarItem item;
        const char* pane;
        const char* title;
    };
    const Case cases[] = {
        {SidebarItem::missed, "ringlore::CallsPane", "Missed Calls"},
        {SidebarItem::recents, "ringlore::CallsPane", "All Calls"},
        {SidebarItem::incoming, "ringlore::CallsPane", "Incoming"},
        {SidebarItem::outgoing, "ringlore::CallsPane", "Outgoing"},
        {SidebarItem::people, "ringlore::PeoplePane", "People"},
        {SidebarItem::favorites, "ringlore::PeoplePane", "Favorites"},
        {SidebarItem::notes, "ringlore::NotesPane", "Notes"},
        {SidebarItem::followUps, "ringlore::FollowUpsPane", "Follow-ups"},
        {SidebarItem::completed, "ringlore::FollowUpsPane", "Completed"},
        {SidebarItem::account, "ringlore::AccountPane", "Profile"},
        {SidebarItem::settings, "ringlore::SettingsPane", "Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        model.setSelection(c.item);
        // className includes the namespace, as the expected names do.
        EXPECT_STREQ(detail.top()->metaObject()->className(), c.pane);
        EXPECT_TRUE(showsText(detail.top(), c.title));
    }

    // The calls pane follows the window's reloads. The window's first read, which finds no
    // call history, ends before the test writes one.
    ASSERT_TRUE(waitUntil([&] { return model.callsMessage().has_value(); }));
    model.setSelection(SidebarItem::recents);
    const double now = referenceSecondsFromDate(QDateTime::currentDateTimeUtc());
    writeCallHistory(h.home.callHistoryPath(), {call(1, now - 60, 1, "+12025550142")});
    runTask(model.loadCalls());
    EXPECT_TRUE(showsText(detail.top(), "1 calls"));

    model.setSelection(SidebarItem::people);
    auto* people = detail.top()->findChild<QListView*>();
    // Row 0 is Ada, whose detail screen is pushed onto the stack.
    QTest::mouseClick(people->viewport(), Qt::LeftButton, {}, rowCentre(people, 0));
    ASSERT_EQ(detail.depth(), 1);
    EXPECT_TRUE(qobject_cast<PersonDetailView*>(detail.top()));
    EXPECT_TRUE(showsText(detail.top(), "Ada Lovelace"));

    model.setSelection(SidebarItem::notes); // a new stack: nothing pushed
    EXPECT_EQ(detail.depth(), 0);
    auto* notes = detail.top()->findChild<QListView*>();
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, rowCentre(notes, 0));
    ASSERT_EQ(detail.depth(), 1);
    EXPECT_TRUE(qobject_cast<NoteDetailView*>(detail.top()));
    EXPECT_TRUE(showsText(detail.top(), "Lunch"));
}

// A person's fields, a note's texts, a server's messages and the texts of a message box show
// and read as written, and nothing in them is loaded.
TEST_F(PaneWidgetsTest, OutsideTextShowsAsWrittenInDetailsErrorLinesAndMessageBoxes)
{
    CloudStore& store = window->store();
    // Each round writes the input into the person, note and commitment under ids x, nx and cx,
    // replacing the previous round's documents.
    for (const QString& input : textsLikeMarkup) {
        SCOPED_TRACE(input.toStdString());
        QJsonObject person = stringFields(
            {{"preferredName", input}, {"jobTitle", input}, {"company", "Acme"}, {"notes", input}});
        person.insert("phones", array({map({{"value", text(input)}, {"label", text(input)}})}));
        put("people", "x", person);
        put("interactions", "nx",
            stringFields({{"personId", "x"},
                          {"summary", input},
                          {"sourceNote", input},
                          {"phoneNumber", input},
                          {"deviceContactName", "Other " + input}}));
        put("commitments", "cx",
            stringFields({{"personId", "x"}, {"title", input}, {"status", "open"}}));
        runTask(store.reload());
        ASSERT_TRUE(store.personWithId("x"));

        PersonDetailView personView(store, *store.personWithId("x"));
        personView.show();
        const QStringList personTexts = shownLabels(&personView);
        // Three forms of the input must appear among the labels: bare, followed by " · Acme", and
        // in parentheses.
        for (const QString& expected : {input, input + " · Acme", "(" + input + ")"})
            EXPECT_TRUE(personTexts.contains(expected)) << expected.toStdString();
        // The initials badge, note row and follow-up row each take the input as their accessible
        // name.
        for (QWidget* named : {static_cast<QWidget*>(personView.findChild<InitialsBadge*>()),
                               static_cast<QWidget*>(personView.findChild<NoteRowButton*>()),
                               static_cast<QWidget*>(personView.findChild<FollowUpRowView*>())})
            EXPECT_EQ(accessibleName(named), input);
        EXPECT_EQ(loadedBy(&personView), QStringList());

        const auto note = std::find_if(store.interactions().begin(), store.interactions().end(),
                                       [](const CloudInteraction& i) { return i.id == "nx"; });
        ASSERT_NE(note, store.interactions().end());
        NoteDetailView noteView(store, *note);
        noteView.show();
        const QStringList noteTexts = shownLabels(&noteView);
        EXPECT_EQ(noteTexts.count(input), 4); // the person, the number, the summary and source
        EXPECT_TRUE(noteTexts.contains("Other " + input));
        EXPECT_EQ(loadedBy(&noteView), QStringList());

        // A server's message, in the follow-ups' failure line and the profile's load error.
        const QByteArray answer = errorBody(input);
        const QString denied = "Access denied: " + input;
        FollowUpsPane followUps(store, false);
        followUps.show();
        const FollowUpsPaneModel& rows = followUps.model();
        int row = 0;
        // Finds the follow-up row whose display text is the input.
        while (row < rows.rowCount() && rows.data(rows.index(row, 0), Qt::DisplayRole) != input)
            ++row;
        ASSERT_LT(row, rows.rowCount());
        // Fails the toggle's write with a 403 whose message is the input.
        h.backend.scriptFault(h.backend.requestCount() + 1, FakeFault::answer(403, answer));
        followUps.model().toggleDone(row);
        EXPECT_TRUE(waitUntil([&] { return shownLabels(&followUps).contains(denied); }));
        EXPECT_EQ(loadedBy(&followUps), QStringList());

        AccountPane profile(*h.engine, store);
        profile.show();
        // Fails the reload's first request in the same way, so the profile shows the load error.
        h.backend.scriptFault(h.backend.requestCount() + 1, FakeFault::answer(403, answer));
        runTask(store.reload());
        EXPECT_TRUE(shownLabels(&profile).contains(denied));
        EXPECT_EQ(loadedBy(&profile), QStringList());

        // All three arguments are the input; it must show as exactly two labels and as the box's
        // accessible description.
        const std::unique_ptr<QMessageBox> box(ViewStyle::plainMessageBox(input, input, input));
        box->show();
        EXPECT_EQ(shownLabels(box.get()).count(input), 2);
        EXPECT_EQ(box->accessibleDescription(), input);
        EXPECT_EQ(loadedBy(box.get()), QStringList());
    }
}

} // namespace
} // namespace ringlore::test
