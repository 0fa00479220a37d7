/*
 * Tests the people, notes and follow-ups pane models in two ways. Their static helpers (filtered,
 * items, isOverdue, rowTitle, channel looks, initials) are checked over in-memory records. The
 * PaneFixture tests put documents in the fake backend, load the store, and read titles, overlays,
 * row data and counts from models built on it. The follow-up tests also toggle commitments through
 * the backend, with scripted faults and held replies. These show that errors stick to their pane
 * and that a reply arriving after its pane is destroyed leaves the pane alone but still reloads
 * the store.
 */
#include "PaneFixture.h"
#include "records/StoredDate.h"
#include "support/RecordIds.h"
#include "ui/common/PersonNames.h"
#include "ui/common/SidebarItem.h"
#include "ui/followups/FollowUpsPaneModel.h"
#include "ui/notes/NotesPaneModel.h"
#include "ui/people/PeoplePaneModel.h"
#include "widgets/Colors.h"
#include "widgets/InitialsBadge.h"

#include <QNetworkReply>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

// Phones and e-mails go in with an empty optional second member; company, contacts and favorite
// default to blank, none and false.
CloudPerson person(const char* id, const char* first, const char* last, const char* company = "",
                   std::initializer_list<const char*> phones = {},
                   std::initializer_list<const char*> emails = {}, bool favorite = false)
{
    CloudPerson p;
    p.id = QString::fromUtf8(id);
    p.firstName = QString::fromUtf8(first);
    p.lastName = QString::fromUtf8(last);
    p.company = QString::fromUtf8(company);
    for (const char* phone : phones)
        p.phones.append({QString::fromUtf8(phone), std::nullopt});
    for (const char* email : emails)
        p.emails.append({QString::fromUtf8(email), std::nullopt});
    p.isFavorite = favorite;
    return p;
}

// ---- people ----

const std::vector<CloudPerson> kPeople = {
    person("ada", "Ada", "Lovelace", "Analytical Engines", {"+44 20 7946 0001"}, {}, true),
    person("jose", "José", "Núñez", "", {"(202) 555-0142"}),
    person("jose-decomposed", "Jose\u0301", "Ortiz"),
    person("alan", "Alan", "Turing", "", {"+44 161 496 0733"}, {"alan@bletchley.example"}),
    person("strasse", "Jan", "Straße"),
    person("grace", "Grace", "Hopper", "Navy", {"+1 202 555 0199", "+1 (303) 555-0142"}),
};

TEST(PeoplePaneTest, SearchTrimsBlanksAndMatchesNamesCompaniesEmailsAndPhoneDigits)
{
    struct Case {
        const char* query;
        QStringList ids;
    };
    // Trimming removes spaces, tabs and no-break spaces but not a line break. Accented letters
    // must match, composed or decomposed, and case is fully folded. For phones only the query's
    // digits are compared: "+1 (202) 555-0142" yields 12025550142, whose last ten, 2025550142, are
    // José's number.
    const Case cases[] = {
        {"", {"ada", "jose", "jose-decomposed", "alan", "strasse", "grace"}},
        {" \t\u00A0 ", {"ada", "jose", "jose-decomposed", "alan", "strasse", "grace"}},
        {"\tada\u00A0", {"ada"}},
        {"LOVELACE", {"ada"}},
        {"engines", {"ada"}},                  // company
        {"bletchley", {"alan"}},               // e-mail
        {"ada\n", {}},                         // a line break is not trimmed
        {"jose", {}},                          // accents count...
        {"JOSÉ", {"jose", "jose-decomposed"}}, // ...composed or not
        {"nÚÑez", {"jose"}},
        {"STRASSE", {"strasse"}},        // full case folding
        {"+1 (202) 555-0142", {"jose"}}, // the query's last ten digits
        {"0142", {"jose", "grace"}},     // any phone of the person
        {"5550142", {"jose", "grace"}},
        {"abc", {}}, // letters never match a phone
        {"()-+", {}},
        {"٥٥٥", {}}, // other digits stay themselves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(idsOf(PeoplePaneModel::filtered(kPeople, false, QString::fromUtf8(c.query))),
                  c.ids);
    }
    // Favorites mode keeps only Ada, and a query then filters within that, so "turing" finds
    // nobody.
    EXPECT_EQ(idsOf(PeoplePaneModel::filtered(kPeople, true, {})), QStringList{"ada"});
    EXPECT_EQ(idsOf(PeoplePaneModel::filtered(kPeople, true, "turing")), QStringList{});
}

TEST(PeoplePaneTest, TurkishLocaleFoldsDottedAndDotlessI)
{
    const std::vector<CloudPerson> people = {person("i", "İlkay", ""),
                                             person("dotless", "Irmak", "")};
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(idsOf(PeoplePaneModel::filtered(people, false, "ilkay")), QStringList{"i"});
    EXPECT_EQ(idsOf(PeoplePaneModel::filtered(people, false, "ırmak")), QStringList{"dotless"});
    // The default locale is global, so it is reset for later tests; EXPECT failures above do not
    // skip this line.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(InitialsBadgeTest, FirstCharactersOfTheFirstTwoWordsUpperCased)
{
    struct Case {
        const char* name;
        const char* initials;
    };
    // Initials come from the first two words split on U+0020 only. Each initial is a whole
    // character upper-cased, mark included, so ß becomes "SS". A name with no word gives "?".
    const Case cases[] = {
        {"Ada Lovelace", "AL"},
        {"ada king lovelace", "AK"},
        {"Plato", "P"},
        {"  two   spaces ", "TS"},
        {"Jean-Luc Picard", "JP"},
        {"émile zola", "ÉZ"},
        {"e\u0301mile zola", "E\u0301Z"}, // a whole character, mark included
        {"ßen x", "SSX"},
        {"Ada\tLovelace", "A"}, // only U+0020 separates words
        {"", "?"},
        {"   ", "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InitialsBadge::initials(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.initials));
    }
}

class PeoplePaneStoreTest : public PaneFixture {};

TEST_F(PeoplePaneStoreTest, EmptyStatesAndTheCountFollowTheQueryAndTheStore)
{
    PeoplePaneModel people(*store, false);
    PeoplePaneModel favorites(*store, true);
    EXPECT_EQ(people.title(), "People");
    EXPECT_EQ(favorites.title(), "Favorites");
    const QString added = QStringLiteral("People you add on your iPhone appear here.");
    // Both modes share the same hint text and differ only in title and symbol.
    EXPECT_EQ(people.overlay().message, (ContentUnavailable{"No people yet", "person.2", added}));
    EXPECT_EQ(favorites.overlay().message, (ContentUnavailable{"No favorites", "star", added}));
    // The empty state tests the query as typed: blanks count.
    favorites.setQuery("  ");
    EXPECT_EQ(favorites.overlay().message,
              (ContentUnavailable{"No results", "star", "Try another name or number."}));

    putPerson("ada", {{"firstName", text("Ada")}});
    putPerson("alan", {{"firstName", text("Alan")}, {"company", text("Bletchley")}});
    putPerson("grace", {{"firstName", text("Grace")}});
    // The next request is the people listing; holding it keeps the reload in progress.
    const int listing = backend.requestCount() + 1;
    backend.scriptFault(listing, FakeFault::held());
    QCoro::Task<void> reload = store->reload();
    people.setQuery("zz");
    // While the store is loading, the overlay is a progress indicator even though the query
    // matches nothing.
    EXPECT_EQ(people.overlay().kind, PaneOverlay::Kind::progress);
    // Waits until the listing has actually reached the backend before releasing it.
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    backend.releaseHeld();
    runTask(std::move(reload));
    EXPECT_EQ(people.overlay().message.title, "No results");
    people.setQuery("al");
    // Only Alan matches "al", and the subtitle is the filtered count, not the store's.
    EXPECT_EQ(people.subtitle(), "1");
    EXPECT_EQ(people.overlay().kind, PaneOverlay::Kind::none);
    people.setQuery("");
    EXPECT_EQ(people.subtitle(), "3");
    EXPECT_EQ(people.rowCount(), 3);
}

// ---- notes ----

TEST(NotesPaneTest, RowTitlesAndChannelLooks)
{
    struct Case {
        const char* summary;
        const char* sourceNote;
        const char* channel;
        const char* title;
        const char* symbol;
        QColor color;
    };
    // A title falls back from summary to source note to the channel with each word capitalised
    // ("inPerson" gives "Inperson"), then to "Note". A blank summary is kept as is. Symbols and
    // colours need the exact lower-case channel, so "PHONE" and "video call" get the note.text
    // symbol and grey.
    const Case cases[] = {
        {"Lunch", "Notes", "phone", "Lunch", "phone", NamedColor::green()},
        {"", "From the card", "email", "From the card", "envelope", NamedColor::orange()},
        {"", "", "inPerson", "Inperson", "person.2", accentBlue()},
        {"", "", "video call", "Video Call", "note.text", NamedColor::gray()},
        {"", "", "", "Note", "note.text", NamedColor::gray()},
        {"  ", "", "text", "  ", "message", NamedColor::gray()},
        {"", "", "PHONE", "Phone", "note.text", NamedColor::gray()},
        {"", "", "linkedin", "Linkedin", "link", NamedColor::gray()},
        {"", "", "event", "Event", "calendar", NamedColor::gray()},
        {"", "", "video", "Video", "video", NamedColor::gray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        CloudInteraction note;
        note.summary = QString::fromUtf8(c.summary);
        note.sourceNote = QString::fromUtf8(c.sourceNote);
        note.channel = QString::fromUtf8(c.channel);
        EXPECT_EQ(NotesPaneModel::rowTitle(note), QString::fromUtf8(c.title));
        EXPECT_EQ(NotesPaneModel::channelSymbol(note.channel), QString::fromUtf8(c.symbol));
        EXPECT_EQ(NotesPaneModel::channelColor(note.channel), c.color);
    }
}

CloudInteraction note(const char* id, const char* personId, const char* summary,
                      const char* sourceNote = "")
{
    CloudInteraction n;
    n.id = QString::fromUtf8(id);
    n.personId = QString::fromUtf8(personId);
    n.summary = QString::fromUtf8(summary);
    n.sourceNote = QString::fromUtf8(sourceNote);
    return n;
}

TEST(NotesPaneTest, SearchMatchesSummarySourceNoteAndThePersonsNameAsShown)
{
    const std::vector<CloudInteraction> notes = {
        note("n1", "ada", "Lunch at the café"),
        note("n2", "ada", "", "Bring the Bernoulli table"),
        note("n3", "", "Call from an unknown number"),
        note("n4", "gone", "Left a message"),
        note("n5", "alan", "Chess"),
    };
    const PersonNames names({person("ada", "Ada", "Lovelace"), person("alan", "Alan", "Turing")});
    struct Case {
        const char* query;
        QStringList ids;
    };
    // Each note's person is matched by the name as shown: n4's missing person shows as "Unknown
    // person", and n3 with no person shows as "—". Accents must match, so "cafe" finds nothing.
    const Case cases[] = {
        {"", {"n1", "n2", "n3", "n4", "n5"}},
        {"   ", {"n1", "n2", "n3", "n4", "n5"}},
        {"CAFÉ", {"n1"}},
        {"cafe", {}},
        {"bernoulli", {"n2"}},
        {"lovelace", {"n1", "n2"}},
        {"unknown", {"n3", "n4"}}, // n4's person is "Unknown person"
        {"—", {"n3"}},             // no person
        {"tur", {"n5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(idsOf(NotesPaneModel::filtered(notes, names, QString::fromUtf8(c.query))), c.ids);
    }
}

class NotesPaneStoreTest : public PaneFixture {};

TEST_F(NotesPaneStoreTest, ThePersonAndTimeLineAndTheEmptyStates)
{
    putPerson("ada", {{"firstName", text("Ada")}});
    putInteraction("n1", {{"personId", text("ada")},
                          {"summary", text("Lunch")},
                          {"occurredAt", text("2024-05-01T10:00:00.000Z")}});
    putInteraction("n2", {{"personId", text("")}, {"occurredAt", text("last tuesday")}});
    putInteraction("n3", {{"personId", text("gone")}});
    load();
    // The clock is injected, so relative times use the fixture's fixed now.
    NotesPaneModel model(*store, [this] { return now; });
    EXPECT_EQ(model.title(), "Notes");
    EXPECT_EQ(model.subtitle(), "3");
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.interaction(0).id, "n1");
    EXPECT_EQ(model.detail(0),
              "Ada · " + relativeTime(QStringLiteral("2024-05-01T10:00:00.000Z"), now));
    EXPECT_EQ(model.detail(1), "— · last tuesday");
    EXPECT_EQ(model.detail(2), "Unknown person · —");

    model.setQuery("zz");
    EXPECT_EQ(model.overlay().message,
              (ContentUnavailable{"No results", "note.text", "Try another word."}));
    // A second model over the same loaded store, with no query, shows no overlay.
    NotesPaneModel empty(*store);
    EXPECT_EQ(empty.overlay().kind, PaneOverlay::Kind::none);
}

// ---- follow-ups ----

CloudCommitment commitment(const char* id, const char* status, std::optional<QString> dueAt = {},
                           const char* direction = "mine", const char* personId = "")
{
    CloudCommitment c;
    c.id = QString::fromUtf8(id);
    c.status = QString::fromUtf8(status);
    c.dueAt = std::move(dueAt);
    c.direction = QString::fromUtf8(direction);
    c.personId = QString::fromUtf8(personId);
    return c;
}

TEST(FollowUpsPaneTest, OnlyExactlyDoneIsCompleted)
{
    const std::vector<CloudCommitment> all = {commitment("a", "done"), commitment("b", "Done"),
                                              commitment("c", "open"), commitment("d", ""),
                                              commitment("e", "waiting")};
    // Only the lower-case "done" counts as completed; the rest stay open, in input order.
    EXPECT_EQ(idsOf(FollowUpsPaneModel::items(all, false)), (QStringList{"b", "c", "d", "e"}));
    EXPECT_EQ(idsOf(FollowUpsPaneModel::items(all, true)), QStringList{"a"});
}

TEST(FollowUpsPaneTest, OverdueMeansNotDoneAndDueStrictlyBeforeNow)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* what;
        CloudCommitment commitment;
        bool overdue;
    };
    // Overdue needs a status other than "done" and a readable due date strictly before now. A due
    // time equal to now is not overdue; a missing or unparsable date never is; "waiting" counts as
    // not done.
    const Case cases[] = {
        {"due yesterday", commitment("a", "open", "2024-04-30T12:00:00.000Z"), true},
        {"due later today", commitment("b", "open", "2024-05-01T18:00:00.000Z"), false},
        {"due this very moment", commitment("c", "open", "2024-05-01T12:00:00.000Z"), false},
        {"no due date", commitment("d", "open"), false},
        {"unreadable due date", commitment("e", "open", "soon"), false},
        {"done long ago", commitment("f", "done", "2020-01-01T00:00:00.000Z"), false},
        {"other status", commitment("g", "waiting", "2024-04-30T12:00:00.000Z"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FollowUpsPaneModel::isOverdue(c.commitment, now), c.overdue);
    }
}

class FollowUpsPaneStoreTest : public PaneFixture {
protected:
    // Loads one open commitment Ada owes the user with a past due date, and one done commitment
    // with no person or due date.
    void SetUp() override
    {
        PaneFixture::SetUp();
        putPerson("ada", {{"firstName", text("Ada")}});
        putCommitment("open", {{"personId", text("ada")},
                               {"title", text("Send the draft")},
                               {"status", text("open")},
                               {"direction", text("theirs")},
                               {"dueAt", text("2024-04-30T12:00:00.000Z")}});
        putCommitment("done", {{"personId", text("")},
                               {"title", text("Call back")},
                               {"status", text("done")},
                               {"direction", text("mine")}});
        load();
    }

    // Each pane is a single-column list, so rows are addressed at column 0.
    QModelIndex row(const QAbstractItemModel& model, int r) { return model.index(r, 0); }
};

TEST_F(FollowUpsPaneStoreTest, RowsReadAsTheirModeSays)
{
    FollowUpsPaneModel open(*store, false, [this] { return now; });
    FollowUpsPaneModel completed(*store, true, [this] { return now; });
    EXPECT_EQ(open.title(), "Follow-ups");
    EXPECT_EQ(completed.title(), "Completed");
    EXPECT_EQ(open.toggleSymbol(), "circle");
    EXPECT_EQ(open.toggleColor(), NamedColor::orange());
    EXPECT_EQ(open.toggleHelp(), "Mark as done");
    EXPECT_EQ(completed.toggleSymbol(), "checkmark.circle.fill");
    EXPECT_EQ(completed.toggleColor(), NamedColor::green());
    EXPECT_EQ(completed.toggleHelp(), "Reopen");

    EXPECT_EQ(open.data(row(open, 0), Qt::DisplayRole), "Send the draft");
    // The detail is the person's shown name, then the direction; only the exact "theirs" reads
    // "They promised", so "" and "Theirs" read "You promised".
    EXPECT_EQ(open.data(row(open, 0), FollowUpsPaneModel::detailRole), "Ada · They promised");
    EXPECT_EQ(open.data(row(open, 0), FollowUpsPaneModel::dueRole),
              formatDate(QStringLiteral("2024-04-30T12:00:00.000Z")));
    EXPECT_TRUE(open.data(row(open, 0), FollowUpsPaneModel::overdueRole).toBool());
    EXPECT_EQ(completed.data(row(completed, 0), FollowUpsPaneModel::detailRole),
              "— · You promised");
    // A commitment without dueAt yields an invalid QVariant for the due role.
    EXPECT_FALSE(completed.data(row(completed, 0), FollowUpsPaneModel::dueRole).isValid());
    EXPECT_EQ(FollowUpsPaneModel::directionText(""), "You promised");
    EXPECT_EQ(FollowUpsPaneModel::directionText("Theirs"), "You promised");
}

TEST_F(FollowUpsPaneStoreTest, TogglingMovesTheCommitmentAndAFailureStaysUntilThePaneGoes)
{
    FollowUpsPaneModel open(*store, false);
    FollowUpsPaneModel completed(*store, true);
    // Only the first toggle's request is refused with 403, so the row stays and the pane shows the
    // mapped message.
    backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(403, errorBody("nope")));
    open.toggleDone(0);
    ASSERT_TRUE(waitUntil([&] { return open.errorText().has_value(); }));
    EXPECT_EQ(*open.errorText(), "Access denied: nope");
    EXPECT_EQ(open.rowCount(), 1);

    open.toggleDone(0);
    // The second toggle succeeds; waiting on the completed pane shows both panes follow the
    // store's reload.
    ASSERT_TRUE(waitUntil([&] { return completed.rowCount() == 2; }));
    EXPECT_EQ(open.rowCount(), 0);
    EXPECT_EQ(stored("commitments", "open").value("status").toObject().value("stringValue"),
              "done");
    EXPECT_EQ(open.errorText(), "Access denied: nope"); // a later success does not clear it
    EXPECT_EQ(open.overlay().message,
              (ContentUnavailable{"No open follow-ups", "checklist",
                                  "Promises you track on your iPhone appear here."}));

    completed.toggleDone(0); // reopens, whatever the row's own status
    ASSERT_TRUE(waitUntil([&] { return completed.rowCount() == 1; }));
    EXPECT_EQ(open.rowCount(), 1);
}

TEST_F(FollowUpsPaneStoreTest, AnUpdateThatEndsAfterItsPaneIsGoneTouchesNothingOfIt)
{
    auto pane = std::make_unique<FollowUpsPaneModel>(*store, false);
    int finished = 0;
    // Counting finished replies shows when the released reply has been handled, with no pane left
    // to receive it.
    QObject::connect(&network, &QNetworkAccessManager::finished, [&] { ++finished; });
    backend.scriptFault(backend.requestCount() + 1,
                        FakeFault::answer(500, errorBody("later")).holding());
    pane->toggleDone(0);
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    pane.reset();
    backend.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));

    // A success after the pane is gone still reloads the store.
    pane = std::make_unique<FollowUpsPaneModel>(*store, false);
    backend.scriptFault(backend.requestCount() + 1, FakeFault::held());
    pane->toggleDone(0);
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    pane.reset();
    const int listings = listingCount();
    backend.releaseHeld();
    // The reload made after the update lists three collections; waiting for all three and for
    // loading to end ensures the store holds the new status.
    ASSERT_TRUE(waitUntil([&] { return listingCount() == listings + 3 && !store->loading(); }));
    EXPECT_TRUE(FollowUpsPaneModel::items(store->commitments(), false).empty());
}

} // namespace
} // namespace ringlore::test
