/*
 * Tests the calls pane in three layers. The first is the static dayGroups and callsFor, which
 * split and filter raw rows. The second is CallRowView, which gives one row's texts and icons. The
 * third is a CallsPaneModel over a store and contacts. Rows are timed as New York wall-clock times
 * or as UTC instants, and the pane gets a fixed noon clock so Today and Yesterday are stable. Pane
 * tests put people and interaction documents in the store, call load(), feed rows through
 * setCalls, and then inspect entries, state, menus and editor targets.
 */
#include "calls/PendingCall.h"
#include "records/StoredDate.h"
#include "support/CallRows.h"
#include "ui/call_list/CallFacts.h"
#include "ui/call_list/CallsPaneModel.h"
#include "ui/common/PaneFixture.h"

#include <QLocale>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

const QTimeZone kNewYork("America/New_York");

// Builds a row whose id is C followed by the primary key, so tests name a row by either value.
RawCallRow callAt(qint64 pk, const QDateTime& when, int originated = 0, int answered = 1,
                  double duration = 30, const QString& address = QStringLiteral("+15550000000"))
{
    return CallRowBuilder(pk)
        .id(QStringLiteral("C%1").arg(pk))
        .at(when)
        .originated(originated)
        .answered(answered)
        .duration(duration)
        .address(address);
}

// A wall-clock time in New York.
QDateTime local(const char* text)
{
    // Parsed without an offset and then given New York's zone, so the digits stay as local wall
    // time.
    QDateTime when = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    when.setTimeZone(kNewYork);
    return when;
}

// Reads the text as a UTC instant, for times where one New York wall time occurs twice.
QDateTime utc(const char* text)
{
    QDateTime when = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    // Marking it UTC keeps the parsed digits as the instant itself.
    when.setTimeSpec(Qt::UTC);
    return when;
}

// Group titles use the default locale, so each test starts in US English.
class DayGroupsTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Midnight starts the new day. Within a day, rows are newest first, so 23:59 comes before 03:01
// and 01:59, and the skipped hour moves no call across days. Older days get a full
// weekday-and-date title, and days without calls get no group.
TEST_F(DayGroupsTest, SplitsAtLocalMidnightAcrossTheSpringDaylightChange)
{
    // Clocks jumped from 02:00 to 03:00 on 2026-03-08 in New York.
    const std::vector<RawCallRow> rows = {
        callAt(1, local("2026-03-09T00:00:00")), // exactly midnight: the new day
        callAt(2, local("2026-03-08T23:59:00")), callAt(3, local("2026-03-08T01:59:00")),
        callAt(4, local("2026-03-08T03:01:00")), callAt(5, local("2026-03-07T23:59:59")),
        callAt(6, local("2026-02-28T10:00:00")),
    };
    // Today is passed in rather than read from a clock.
    const auto groups = CallsPaneModel::dayGroups(rows, kNewYork, QDate(2026, 3, 9));
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].title, "Today");
    EXPECT_EQ(pks(groups[0].rows), (std::vector<qint64>{1}));
    EXPECT_EQ(groups[1].title, "Yesterday");
    EXPECT_EQ(groups[1].day, QDate(2026, 3, 8));
    EXPECT_EQ(pks(groups[1].rows), (std::vector<qint64>{2, 4, 3}));
    EXPECT_EQ(groups[2].title, "Saturday, March 7, 2026");
    EXPECT_EQ(groups[3].title, "Saturday, February 28, 2026");
}

// Both 01:30 calls stay on their local day, ordered by instant, so the later standard-time one
// comes before the daylight one. The evening call before falls on the previous day.
TEST_F(DayGroupsTest, TheRepeatedHourOfTheAutumnChangeStaysOnItsDay)
{
    // 01:30 happens twice on 2026-11-01: first in daylight time, then in standard time.
    const std::vector<RawCallRow> rows = {
        callAt(1, utc("2026-11-01T05:30:00")), // 01:30 EDT
        callAt(2, utc("2026-11-01T06:30:00")), // 01:30 EST, an hour later
        callAt(3, utc("2026-11-02T04:59:00")), // 23:59 EST
        callAt(4, utc("2026-11-01T03:59:00")), // 23:59 EDT the evening before
    };
    const auto groups = CallsPaneModel::dayGroups(rows, kNewYork, QDate(2026, 11, 2));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].title, "Yesterday");
    EXPECT_EQ(pks(groups[0].rows), (std::vector<qint64>{3, 2, 1}));
    EXPECT_EQ(groups[1].title, "Saturday, October 31, 2026");
}

// Rows with equal dates keep their input order, 7 before 3. A NaN date sorts as newest and forms a
// group of its own that comes first.
TEST_F(DayGroupsTest, CallsOfEqualDateKeepTheirOrderAndOddDatesDoNotBreakTheSort)
{
    RawCallRow first = callAt(7, local("2026-03-09T09:00:00"));
    RawCallRow second = callAt(3, local("2026-03-09T09:00:00"));
    RawCallRow later = callAt(1, local("2026-03-09T10:00:00"));
    RawCallRow notANumber = callAt(9, local("2026-03-09T10:00:00"));
    notANumber.appleDate = std::nan("");
    const auto groups =
        CallsPaneModel::dayGroups({first, second, notANumber, later}, kNewYork, QDate(2026, 3, 9));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(pks(groups[0].rows), (std::vector<qint64>{9})); // taken as the far future
    EXPECT_EQ(pks(groups[1].rows), (std::vector<qint64>{1, 7, 3}));
}

// Only originated 1 means outgoing; 0 and 2 both count as incoming. Missed takes incoming rows
// with answered 0, which gives pks 0 and 4, since answered 2 counts as answered. Recents keeps all
// seven rows in input order.
TEST(CallsPaneModelTest, EachCallItemListsItsCallsInTheWindowsOrder)
{
    std::vector<RawCallRow> calls;
    struct Row {
        int originated, answered;
    };
    const Row rows[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 2}, {0, 2}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        calls.push_back(
            callAt(qint64(i), local("2026-03-09T09:00:00"), rows[i].originated, rows[i].answered));
    struct Case {
        SidebarItem item;
        std::vector<qint64> pks;
    };
    const Case cases[] = {
        {SidebarItem::missed, {0, 4}},
        {SidebarItem::recents, {0, 1, 2, 3, 4, 5, 6}},
        {SidebarItem::incoming, {0, 1, 4, 5, 6}},
        {SidebarItem::outgoing, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.item).toStdString());
        EXPECT_EQ(pks(CallsPaneModel::callsFor(c.item, calls)), c.pks);
    }
}

// The icon is red for missed, accent for outgoing and green for answered incoming. With a name,
// the title is the name and the number moves to detail. Without one, the title is the number and
// detail is the direction word. The title's third field is true only when a name is shown, and an
// outgoing call with a length shows that length even unanswered.
TEST(CallRowViewTest, IconsStatusAndTitlesFollowHowTheCallWent)
{
    using Tone = CallRowView::Tone;
    struct Case {
        const char* what;
        int originated, answered;
        double duration;
        std::optional<QString> name;
        CallRowView::Symbol icon;
        CallRowView::Text title;
        CallRowView::Text detail;
        std::optional<CallRowView::Text> status;
    };
    const QString number = QStringLiteral("+15550000000");
    const QString in = QStringLiteral("phone.arrow.down.left");
    const QString out = QStringLiteral("phone.arrow.up.right");
    const Case cases[] = {
        {"missed",
         0,
         0,
         0,
         std::nullopt,
         {in, Tone::red},
         {number, Tone::red, false},
         {"Incoming", Tone::secondary},
         CallRowView::Text{"Missed", Tone::red, true}},
        {"missed from another originated value",
         2,
         0,
         0,
         QString("Ada"),
         {in, Tone::red},
         {"Ada", Tone::red, true},
         {number, Tone::secondary},
         CallRowView::Text{"Missed", Tone::red, true}},
        {"outgoing unanswered",
         1,
         0,
         0,
         std::nullopt,
         {out, Tone::accent},
         {number, Tone::primary, false},
         {"Outgoing", Tone::secondary},
         CallRowView::Text{"No answer", Tone::secondary}},
        {"outgoing with a length",
         1,
         0,
         75,
         QString("Ada"),
         {out, Tone::accent},
         {"Ada", Tone::primary, true},
         {number, Tone::secondary},
         CallRowView::Text{"1:15", Tone::secondary}},
        {"incoming answered without a length",
         0,
         1,
         0,
         std::nullopt,
         {in, Tone::green},
         {number, Tone::primary, false},
         {"Incoming", Tone::secondary},
         std::nullopt},
        {"answered marked 2",
         0,
         2,
         45.9,
         std::nullopt,
         {in, Tone::green},
         {number, Tone::primary, false},
         {"Incoming", Tone::secondary},
         CallRowView::Text{"45s", Tone::secondary}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CallRowView view{
            callAt(1, local("2026-03-09T09:00:00"), c.originated, c.answered, c.duration, number),
            c.name, std::nullopt, false};
        EXPECT_EQ(view.directionIcon(), c.icon);
        EXPECT_EQ(view.title(), c.title);
        EXPECT_EQ(view.detail(), c.detail);
        EXPECT_EQ(view.status(), c.status);
    }
}

// hasNote alone switches the note icon and help text. The time uses the default locale's short
// form, with a narrow no-break space before AM. Under the C locale, it matches formatTime and
// carries no seconds.
TEST(CallRowViewTest, TheNoteButtonShowsWhetherTheCallHasANote)
{
    CallRowView view{callAt(1, local("2026-03-09T09:05:00")), std::nullopt, std::nullopt, false};
    EXPECT_EQ(view.noteIcon(),
              (CallRowView::Symbol{"square.and.pencil", CallRowView::Tone::secondary}));
    EXPECT_EQ(view.noteHelp(), "Assign a person or add a note for this call");
    view.hasNote = true;
    EXPECT_EQ(view.noteIcon(), (CallRowView::Symbol{"note.text", CallRowView::Tone::accent}));
    EXPECT_EQ(view.noteHelp(), "Edit this call's person and note");

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(view.time(kNewYork), "9:05\u202FAM");
    // The C locale gives no time with seconds of its own: the rows read as everywhere else.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(view.time(kNewYork), formatTime(callTime(view.row), kNewYork));
    EXPECT_FALSE(view.time(kNewYork).contains(QStringLiteral(":00")));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// ---- the pane over a store and contacts ----

class CallsPaneTest : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        putPerson("ada", {{"firstName", text("Ada")},
                          {"lastName", text("Lovelace")},
                          {"phones", entries({"+1 (202) 555-0142"})}});
        putPerson("grace", {{"firstName", text("Grace")},
                            {"lastName", text("Hopper")},
                            {"phones", entries({"+1 303 555 0199"})}});
        load();
    }

    // Each pane sees New York as its zone and a clock fixed at noon on the rows' day, so every
    // test row falls under Today.
    std::unique_ptr<CallsPaneModel> pane(SidebarItem item, MacContacts& contacts)
    {
        CallsPaneModel::Calendar calendar{kNewYork, [] { return local("2026-03-09T12:00:00"); }};
        return std::make_unique<CallsPaneModel>(item, *store, contacts, calendar);
    }

    // Returns the call view for a row id, skipping non-call entries; an unknown id throws.
    static const CallRowView& callNamed(const CallsPaneModel& model, const QString& uniqueID)
    {
        for (const CallsPaneModel::Entry& entry : model.entries()) {
            if (entry.kind == CallsPaneModel::Entry::Kind::call &&
                entry.call.row.uniqueID == uniqueID)
                return entry.call;
        }
        throw std::runtime_error("no call " + uniqueID.toStdString());
    }

    // Index of the entry holding that id, counting headers too, or -1 when none does.
    static int entryOf(const CallsPaneModel& model, const QString& uniqueID)
    {
        for (std::size_t i = 0; i < model.entries().size(); ++i) {
            if (model.entries()[i].call.row.uniqueID == uniqueID)
                return int(i);
        }
        return -1;
    }
};

// C1's document names grace, which wins over its number matching ada, and its summary sets
// hasNote. C2's empty personId and C3's unknown person both fall back to the phone index, giving
// ada. C4's number is only on the contact card, so it gets a name but no person, and C5 matches
// nothing. Add Note is offered only when a person is known.
TEST_F(CallsPaneTest, NamesComeFromTheInteractionsPersonThenThePhoneIndexThenTheContacts)
{
    const QString adaNumber = QStringLiteral("+12025550142");
    putInteraction("mac_C1", {{"personId", text("grace")}, {"summary", text("Talked")}});
    putInteraction("mac_C2", {{"personId", text("")}, {"summary", text("")}});
    putInteraction("mac_C3", {{"personId", text("gone")}});
    load();
    const auto contacts = this->contacts(vcard("Margaret Hamilton", "+1 555 555 0100"));
    const auto model = pane(SidebarItem::recents, *contacts);
    model->setCalls({callAt(1, local("2026-03-09T11:00:00"), 0, 1, 30, adaNumber),
                     callAt(2, local("2026-03-09T10:00:00"), 0, 1, 30, adaNumber),
                     callAt(3, local("2026-03-09T09:00:00"), 0, 1, 30, adaNumber),
                     callAt(4, local("2026-03-09T08:00:00"), 0, 1, 30, "5555550100"),
                     callAt(5, local("2026-03-09T07:00:00"), 1, 1, 30, "+1 999 555 0000")},
                    std::nullopt);

    struct Case {
        const char* call;
        std::optional<QString> name;
        std::optional<QString> personId;
        bool hasNote;
        QStringList menu;
    };
    const Case cases[] = {
        {"C1", "Grace Hopper", "grace", true, {"Edit Call…", "Add Note for Grace Hopper…"}},
        {"C2", "Ada Lovelace", "ada", false, {"Edit Call…", "Add Note for Ada Lovelace…"}},
        {"C3", "Ada Lovelace", "ada", false, {"Edit Call…", "Add Note for Ada Lovelace…"}},
        {"C4", "Margaret Hamilton", std::nullopt, false, {"Assign Person / Note…"}},
        {"C5", std::nullopt, std::nullopt, false, {"Assign Person / Note…"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const CallRowView& call = callNamed(*model, c.call);
        EXPECT_EQ(call.name, c.name);
        EXPECT_EQ(call.person ? std::optional(call.person->id) : std::nullopt, c.personId);
        EXPECT_EQ(call.hasNote, c.hasNote);
        QStringList menu;
        for (const CallsPaneModel::MenuEntry& entry : CallsPaneModel::menu(call))
            menu << entry.text;
        EXPECT_EQ(menu, c.menu);
    }
    // An unnamed outgoing row shows the number as written, with Outgoing as its detail.
    EXPECT_EQ(callNamed(*model, "C5").title().text, "+1 999 555 0000");
    EXPECT_EQ(callNamed(*model, "C5").detail().text, "Outgoing");
}

// An error text makes the pane unavailable even with rows: entries are empty and the placeholder
// carries the error. The outgoing pane filters away its only row, an incoming missed call, so it
// is empty, with a placeholder for the item and no subtitle.
TEST_F(CallsPaneTest, TheUnavailableStateWinsOverRowsAndTheEmptyStateNamesTheItem)
{
    const auto contacts = this->contacts();
    const auto missed = pane(SidebarItem::missed, *contacts);
    missed->setCalls({callAt(1, local("2026-03-09T09:00:00"), 0, 0)},
                     QStringLiteral("Could not read the call history database."));
    EXPECT_EQ(missed->state(), CallsPaneModel::State::unavailable);
    EXPECT_EQ(missed->placeholder(),
              (ContentUnavailable{"Call history unavailable", "lock.shield",
                                  "Could not read the call history database."}));
    EXPECT_TRUE(missed->entries().empty());
    EXPECT_FALSE(missed->showsBanner());

    const auto outgoing = pane(SidebarItem::outgoing, *contacts);
    outgoing->setCalls({callAt(1, local("2026-03-09T09:00:00"), 0, 0)}, std::nullopt);
    EXPECT_EQ(outgoing->state(), CallsPaneModel::State::empty);
    EXPECT_EQ(outgoing->placeholder(),
              (ContentUnavailable{"Outgoing", "phone", "No outgoing calls yet."}));
    EXPECT_EQ(outgoing->subtitle(), "");
    EXPECT_FALSE(outgoing->showsBanner());
}

// With contacts denied, the banner shows over a non-empty list. The entries are a Today header
// plus the one call, and the subtitle reads "1 calls" for a single call.
TEST_F(CallsPaneTest, TheSubtitleCountsCallsAndTheBannerShowsOverAListWhileContactsAreRefused)
{
    const auto refused = this->contacts();
    ASSERT_TRUE(refused->denied());
    const auto model = pane(SidebarItem::recents, *refused);
    model->setCalls({callAt(1, local("2026-03-09T09:00:00"))}, std::nullopt);
    EXPECT_EQ(model->title(), "All Calls");
    EXPECT_EQ(model->subtitle(), "1 calls");
    EXPECT_TRUE(model->showsBanner());
    ASSERT_EQ(model->entries().size(), 2u);
    EXPECT_EQ(model->entries()[0].text, "Today");

    const auto granted = this->contacts(vcard("Someone", "+1 555 555 0100"));
    const auto other = pane(SidebarItem::recents, *granted);
    other->setCalls({callAt(1, local("2026-03-09T09:00:00"))}, std::nullopt);
    EXPECT_FALSE(other->showsBanner());
}

// The note button on an unknown number sets the call target without a suggestion, and closing the
// editor clears it. Edit Call on the row matching ada suggests ada, and Add Note targets that
// person. On a row without a person, Add Note sets nothing.
TEST_F(CallsPaneTest, EditorTargetsAreSetByTheRowsActionsAndClearedWhenTheirSheetCloses)
{
    const auto contacts = this->contacts();
    const auto model = pane(SidebarItem::recents, *contacts);
    model->setCalls({callAt(1, local("2026-03-09T09:00:00"), 0, 1, 30, "2025550142"),
                     callAt(2, local("2026-03-09T08:00:00"), 0, 1, 30, "999")},
                    std::nullopt);
    // Headers occupy entries too, so rows are found by id instead of assumed positions.
    const int known = entryOf(*model, "C1");
    const int unknown = entryOf(*model, "C2");

    model->noteButton(unknown);
    ASSERT_TRUE(model->callTarget());
    EXPECT_EQ(model->callTarget()->uniqueID, "C2");
    EXPECT_FALSE(model->callSuggestion());
    model->callEditorClosed();
    EXPECT_FALSE(model->callTarget());

    const CallRowView knownCall = model->entries()[std::size_t(known)].call;
    const CallRowView unknownCall = model->entries()[std::size_t(unknown)].call;
    model->trigger(knownCall, CallsPaneModel::Action::editCall);
    EXPECT_EQ(model->callTarget()->uniqueID, "C1");
    ASSERT_TRUE(model->callSuggestion());
    EXPECT_EQ(model->callSuggestion()->id, "ada");

    model->trigger(knownCall, CallsPaneModel::Action::addNote);
    ASSERT_TRUE(model->noteTarget());
    EXPECT_EQ(model->noteTarget()->id, "ada");
    model->noteEditorClosed();
    EXPECT_FALSE(model->noteTarget());

    model->trigger(unknownCall, CallsPaneModel::Action::addNote); // no person: nothing to note
    EXPECT_FALSE(model->noteTarget());
}

// The pane follows store reloads. Once C1's document names grace, the row gets that name and the
// note icon without another setCalls.
TEST_F(CallsPaneTest, AStoreReloadRenamesRowsAndRedrawsTheirNoteIcons)
{
    const auto contacts = this->contacts();
    const auto model = pane(SidebarItem::recents, *contacts);
    model->setCalls({callAt(1, local("2026-03-09T09:00:00"), 0, 1, 30, "+1 999 555 0000")},
                    std::nullopt);
    EXPECT_FALSE(callNamed(*model, "C1").name);

    putInteraction("mac_C1", {{"personId", text("grace")}, {"summary", text("Call back")}});
    load();
    EXPECT_EQ(callNamed(*model, "C1").name, "Grace Hopper");
    EXPECT_TRUE(callNamed(*model, "C1").hasNote);
}

// Identical rows cause no model reset, while a changed list resets once. Two same-day calls plus
// one header give three entries.
TEST_F(CallsPaneTest, ReadingTheSameCallsAgainLeavesTheListAsItIs)
{
    const auto contacts = this->contacts();
    const auto model = pane(SidebarItem::recents, *contacts);
    const std::vector<RawCallRow> calls = {callAt(1, local("2026-03-09T09:00:00"))};
    model->setCalls(calls, std::nullopt);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    model->setCalls(calls, std::nullopt);
    EXPECT_EQ(resets.count(), 0);
    model->setCalls({callAt(2, local("2026-03-09T10:00:00")), calls[0]}, std::nullopt);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->entries().size(), 3u);
}

} // namespace
} // namespace ringlore::test
