/*
 * Tests the notes pane model: row titles and channel symbols and colors, search across summary,
 * source note and the person's shown name, and the rows, detail lines and empty states read from a
 * loaded store. Pure helpers run on hand-built notes; the store test seeds the fake backend
 * through the pane fixture and loads it before building models.
 */
#include "records/StoredDate.h"
#include "support/RecordIds.h"
#include "ui/common/PaneFixture.h"
#include "ui/common/PersonNames.h"
#include "ui/notes/NotesPaneModel.h"
#include "widgets/Colors.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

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
    // The title is the summary, else the source note, else the capitalized channel, else Note; a
    // blank summary still wins. Channel match is case-sensitive, so PHONE gets the generic note
    // symbol in gray.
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
    // Names for two people; the gone and empty ids read as Unknown person and a dash.
    const PersonNames names({person("ada", "Ada", "Lovelace"), person("alan", "Alan", "Turing")});
    struct Case {
        const char* query;
        QStringList ids;
    };
    // Blank queries keep every note in order; matching ignores case but not accents, so CAFÉ finds
    // café and cafe finds nothing.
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
    // n2 has no person and an unreadable date; n3 points at a person who is not stored.
    putInteraction("n2", {{"personId", text("")}, {"occurredAt", text("last tuesday")}});
    putInteraction("n3", {{"personId", text("gone")}});
    load();
    NotesPaneModel model(*store, [this] { return now; });
    EXPECT_EQ(model.title(), "Notes");
    // The subtitle is the number of notes.
    EXPECT_EQ(model.subtitle(), "3");
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.interaction(0).id, "n1");
    // A readable date shows as time relative to the fixture's now; an unreadable one as it stands,
    // a missing one as a dash.
    EXPECT_EQ(model.detail(0),
              "Ada · " + relativeTime(QStringLiteral("2024-05-01T10:00:00.000Z"), now));
    EXPECT_EQ(model.detail(1), "— · last tuesday");
    EXPECT_EQ(model.detail(2), "Unknown person · —");

    // A query matching nothing turns the overlay into No results.
    model.setQuery("zz");
    EXPECT_EQ(model.overlay().message,
              (ContentUnavailable{"No results", "note.text", "Try another word."}));
    // Built without a clock; with notes loaded and no query there is no overlay.
    NotesPaneModel empty(*store);
    EXPECT_EQ(empty.overlay().kind, PaneOverlay::Kind::none);
}

} // namespace
} // namespace ringlore::test
