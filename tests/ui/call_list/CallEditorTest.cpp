/*
 * Tests the editor model that attaches a person and a note to one call row. It covers searching
 * people, prefilling from the call's stored interaction document, the headline and date texts, and
 * save, which creates or updates the document named "mac_" plus the call id. The fixture puts four
 * people into the store. Each test builds an editor from the store, a row from callOf and an
 * optional suggested person. prefill must run before checks that expect stored values, and save is
 * awaited with runTask before the requests and stored fields are inspected.
 */
#include "ui/call_list/CallEditor.h"

#include "records/StoredDate.h"
#include "support/CallRows.h"
#include "ui/call_list/CallDurationText.h"
#include "ui/common/EditorFixture.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

const QString kInteractions = QStringLiteral("interactions");

// 2024-05-01T11:00:00Z.
constexpr double kCallDate = 736254000;

// Every call shares one date and P-bob's number, so only the id, direction, answer flag and
// duration vary between cases.
RawCallRow callOf(const QString& uniqueID, int originated, int answered, double duration)
{
    return CallRowBuilder(1)
        .id(uniqueID)
        .appleDate(kCallDate)
        .originated(originated)
        .answered(answered)
        .duration(duration)
        .address("+1 (415) 555-0100");
}

class CallEditorTest : public EditorTest {
protected:
    // P-ruth has no phone, so the query 5678 can only match it through the digits in its name.
    void SetUp() override
    {
        EditorTest::SetUp();
        put("people", "P-ann", personDocument("Ann Lee", "+44 20 7946 0958"));
        put("people", "P-jo", personDocument("Joanna", "0049 30 1234 5678"));
        put("people", "P-bob", personDocument("Bob", "(415) 555-0100"));
        put("people", "P-ruth", personDocument("Ruth 5678"));
        runTask(store->reload());
    }

    // Sets the query, then collects the match ids in the order the editor lists them.
    QStringList matchedIds(CallEditor& editor, const QString& query)
    {
        editor.setQuery(query);
        QStringList ids;
        for (const CloudPerson& p : editor.matches())
            ids << p.id;
        return ids;
    }
};

// One editor serves every query, so each case also checks that a new query replaces the previous
// matches. "ann" finds P-jo because the name Joanna contains it, and "0049 30 1234 5678" contains
// the run 5678.
TEST_F(CallEditorTest, PersonSearch)
{
    CallEditor editor(*store, callOf("C1", 1, 1, 30), std::nullopt);
    struct Case {
        QString query;
        QStringList ids; // in the store's order: by display name
    };
    const Case cases[] = {
        {"", {"P-ann", "P-bob", "P-jo", "P-ruth"}},
        {" \t\u3000", {"P-ann", "P-bob", "P-jo", "P-ruth"}}, // blanks only: everyone
        {"ann", {"P-ann", "P-jo"}},                          // name, ignoring case
        {"  ANN\t", {"P-ann", "P-jo"}},                      // blanks trimmed
        {"(415) 555-0100", {"P-bob"}},                       // digits through the phone key
        {"+1 415 555 0100", {"P-bob"}},                      // the query key: the last 10
        {"5678", {"P-jo", "P-ruth"}},                        // a run in a key, or in a name
        {"bo", {"P-bob"}},                                   // letters: no phone test
        {"ann\n", {}},                                       // a line break is kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchedIds(editor, c.query), c.ids) << c.query.toStdString();
}

// Folding follows QLocale's default, which the test switches and then restores to US English so
// later tests see the usual locale. "STRASSE" finds the ß name only under full folding, and "ISIK"
// finds nothing because ş and ı stay distinct letters.
TEST_F(CallEditorTest, PersonSearchFoldsCaseByTheUsersLocaleAsThePeopleSearchDoes)
{
    put("people", "P-isik", personDocument("Işık Yılmaz"));
    put("people", "P-gerda", personDocument("Gerda Straße"));
    put("people", "P-jose", personDocument("Jose\u0301 Nu\u0301n\u0303ez")); // decomposed
    runTask(store->reload());
    CallEditor editor(*store, callOf("C1", 1, 1, 30), std::nullopt);
    EXPECT_EQ(matchedIds(editor, "STRASSE"), QStringList{"P-gerda"});   // full case folding
    EXPECT_EQ(matchedIds(editor, "JOSÉ NÚÑEZ"), QStringList{"P-jose"}); // composed or not
    EXPECT_EQ(matchedIds(editor, "ISIK"), QStringList{});               // accents count

    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(matchedIds(editor, "IŞIK"), QStringList{"P-isik"}); // dotless I in Turkish
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// 75 people named Match 00 to Match 74 are added, and both queries are capped at sixty. Only the
// "match" query checks the ends. With the empty query, P-ann, P-bob and P-jo sort ahead of the
// Match names.
TEST_F(CallEditorTest, SearchListsAtMostSixtyInTheStoreOrder)
{
    for (int i = 0; i < 75; ++i)
        put("people", QStringLiteral("M%1").arg(i, 2, 10, QChar('0')),
            personDocument(QStringLiteral("Match %1").arg(i, 2, 10, QChar('0'))));
    runTask(store->reload());
    CallEditor editor(*store, callOf("C1", 1, 1, 30), std::nullopt);
    for (const QString& query : {QString(), QStringLiteral("match")}) {
        const QStringList ids = matchedIds(editor, query);
        ASSERT_EQ(ids.size(), 60) << query.toStdString();
        if (!query.isEmpty()) {
            EXPECT_EQ(ids.first(), "M00");
            EXPECT_EQ(ids.last(), "M59");
        }
    }
}

TEST_F(CallEditorTest, PrefillCaptionAndEnableRule)
{
    // Only call id SHOWN has a stored document, mac_SHOWN, so only that case counts as in the
    // account.
    put(kInteractions, "mac_SHOWN",
        {{"personId", text("P-jo")}, {"summary", text("About the lease")}});
    runTask(store->reload());
    struct Case {
        const char* label;
        QString uniqueID;
        std::optional<CloudPerson> suggested;
        QString personId;
        QString summary;
        bool inAccount;
    };
    const Case cases[] = {
        {"in the account", "SHOWN", person("P-bob", "Bob"), "P-jo", "About the lease", true},
        {"suggested person", "NEW", person("P-bob", "Bob"), "P-bob", "", false},
        {"nobody", "NEW", std::nullopt, "", "", false},
    };
    // The text typed before prefill is replaced in every case, even by an empty summary. prefill
    // also clears the query.
    for (const Case& c : cases) {
        CallEditor editor(*store, callOf(c.uniqueID, 0, 1, 30), c.suggested);
        editor.setSummary("typed before the sheet showed");
        editor.prefill();
        EXPECT_EQ(editor.personId(), c.personId) << c.label;
        EXPECT_EQ(editor.summary(), c.summary) << c.label;
        EXPECT_EQ(editor.query(), "") << c.label;
        EXPECT_EQ(editor.caption(),
                  c.inAccount ? "This call is already in your account; only the person and "
                                "note change."
                              : "Saving creates this call in your Ringlore account; the iPhone "
                                "shows it under the person.")
            << c.label;
        // canSave needs a person or a note; the nobody case is the only one with both empty.
        EXPECT_EQ(editor.canSave(), !c.personId.isEmpty() || !c.summary.isEmpty()) << c.label;
    }

    CallEditor editor(*store, callOf("NEW", 0, 1, 30), std::nullopt);
    editor.prefill();
    EXPECT_FALSE(editor.canSave());
    editor.setSummary("   "); // blanks count as a note
    EXPECT_TRUE(editor.canSave());
    editor.setSummary("");
    // With the note cleared, choosing a person enables save through the other branch of the rule.
    editor.setPersonId("P-ann");
    EXPECT_TRUE(editor.canSave());
}

// originated 1 reads as outgoing, and 0 and 2 read as incoming. An unanswered incoming call gets "
// · Missed", while an unanswered outgoing one gets no suffix. Answered calls show their duration:
// 75 s gives 1:15 and 0.5 s gives 0s.
TEST_F(CallEditorTest, HeadlineAndDateLine)
{
    struct Case {
        int originated;
        int answered;
        double duration;
        QString headline;
        QString suffix; // after the date
    };
    const Case cases[] = {
        {1, 0, 0, "Outgoing call · +1 (415) 555-0100", ""}, // never "No answer" here
        {0, 0, 0, "Incoming call · +1 (415) 555-0100", " · Missed"},
        {2, 1, 75, "Incoming call · +1 (415) 555-0100", " · 1:15"},
        {1, 1, 0.5, "Outgoing call · +1 (415) 555-0100", " · 0s"},
    };
    // The expected line starts from formatDate of the call's instant, so it follows the same
    // locale rules as the editor.
    const QString date = formatDate(QStringLiteral("2024-05-01T11:00:00.000Z"));
    for (const Case& c : cases) {
        CallEditor editor(*store, callOf("C1", c.originated, c.answered, c.duration), std::nullopt);
        EXPECT_EQ(editor.headline(), c.headline);
        EXPECT_EQ(editor.dateLine(), date + c.suffix) << c.duration;
    }
}

// Under a minute, seconds are truncated, so 59.9 shows 59s. From 60 on, the text is minutes and
// two-digit seconds, and minutes are not rolled into hours: 3725 s gives 62:05. NaN reads as 0s,
// and each infinity has a fixed text of its own.
TEST(CallDurationText, SecondsThenMinutes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, QString> cases[] = {
        {0.5, "0s"},
        {59.9, "59s"},
        {60, "1:00"},
        {75, "1:15"},
        {3725, "62:05"},
        {nan, "0s"},
        {inf, "153722867280912930:07"},
        {-inf, "-9223372036854775808s"},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(durationText(CallRowBuilder().duration(seconds)), expected) << seconds;
    }
}

// What the editor passes decides the branch of the store's write; each case checks the
// requests that went out and the stored result.
TEST_F(CallEditorTest, SaveCreatesOrUpdatesTheCallDocument)
{
    struct Case {
        const char* label;
        std::optional<QJsonObject> document; // stored before the sheet opens
        bool shown;                          // listed by the store when the sheet opens
        std::optional<CloudPerson> suggested;
        std::optional<QString> choose; // a person picked in the list; none: the prefill
        QString note;
        bool creates;     // a create-if-absent request goes first
        QStringList mask; // of the update; empty: no update
        QString personId; // stored afterwards
        QString summary;  // stored afterwards
        int fieldCount;   // of the stored document
    };
    // A second-schema document holds four fields. With no person chosen, only summary and
    // updatedAt are written, so personId stays P-ann and the count becomes 4 + 1 = 5.
    const QJsonObject schema2{{"noteSchema", integer(2)},
                              {"personId", text("P-ann")},
                              {"summary", text("old")},
                              {"links", array({map({{"personId", text("P-ann")}})})}};
    // A created document has nineteen fields. An update adds only updatedAt to what was there: one
    // stored field, plus personId and updatedAt, gives three.
    const Case cases[] = {
        {"new call, suggested person",
         std::nullopt,
         false,
         person("P-bob", "Bob"),
         std::nullopt,
         "Hi",
         true,
         {},
         "P-bob",
         "Hi",
         19},
        {"already on the server though not shown",
         QJsonObject{{"summary", text("phone")}},
         false,
         std::nullopt,
         QStringLiteral("P-jo"),
         "Hi",
         true,
         {"personId", "summary", "updatedAt"},
         "P-jo",
         "Hi",
         3},
        {"shown, schema 1: person and note change",
         QJsonObject{{"personId", text("P-ann")}},
         true,
         person("P-bob", "Bob"),
         QStringLiteral("P-jo"),
         "Later",
         false,
         {"personId", "summary", "updatedAt"},
         "P-jo",
         "Later",
         3},
        {"shown, schema 2, no person",
         schema2,
         true,
         std::nullopt,
         QString(),
         "New",
         false,
         {"summary", "updatedAt"},
         "P-ann",
         "New",
         5},
    };
    // Each case gets its own call id from its index, CALL-0 to CALL-3, so documents never collide
    // within the shared store.
    for (const Case& c : cases) {
        const QString id = QStringLiteral("CALL-") + QString::number(&c - cases);
        const QString doc = "mac_" + id;
        // A shown document is put before the reload so the store lists it. A hidden one is put
        // after, so it exists only on the server. The editor then sends create-if-absent, which
        // does not replace it, followed by an update.
        if (c.document && c.shown)
            put(kInteractions, doc, *c.document);
        runTask(store->reload());
        if (c.document && !c.shown)
            put(kInteractions, doc, *c.document);

        CallEditor editor(*store, callOf(id, 1, 1, 65), c.suggested);
        editor.prefill();
        if (c.choose)
            editor.setPersonId(*c.choose);
        editor.setSummary(c.note);
        // Counting starts here so only the save's own writes are compared.
        const int first = backend.requestCount();
        runTask(editor.save());

        const std::vector<FakeRequest> writes = writesFrom(first);
        // One write for the create, plus one when an update mask is expected.
        ASSERT_EQ(writes.size(), std::size_t(c.creates) + !c.mask.isEmpty()) << c.label;
        if (c.creates) {
            EXPECT_EQ(writes[0].queryValue("currentDocument.exists"), "false") << c.label;
        }
        if (!c.mask.isEmpty()) {
            // The mask order isn't fixed, so both lists are sorted before comparing.
            QStringList mask = writes.back().queryValues("updateMask.fieldPaths");
            mask.sort();
            QStringList expected = c.mask;
            expected.sort();
            EXPECT_EQ(mask, expected) << c.label;
        }
        const QJsonObject after = stored(kInteractions, doc);
        EXPECT_EQ(after.value("personId"), text(c.personId)) << c.label;
        EXPECT_EQ(after.value("summary"), text(c.summary)) << c.label;
        EXPECT_EQ(after.size(), c.fieldCount) << c.label;
        EXPECT_FALSE(editor.error()) << c.label;
    }
}

// Narrowing the search to "ann" hides P-bob from the matches but leaves it chosen, and save stores
// that choice.
TEST_F(CallEditorTest, APreselectedPersonOutsideTheMatchesStaysChosenAndIsSaved)
{
    CallEditor editor(*store, callOf("C9", 0, 1, 30), person("P-bob", "Bob"));
    editor.prefill();
    editor.setQuery("ann");
    EXPECT_EQ(editor.personId(), "P-bob");
    runTask(editor.save());
    EXPECT_EQ(stored(kInteractions, "mac_C9").value("personId"), text("P-bob"));
}

// A 503 on the next request makes the save fail. The error is set, saving is false again, and the
// person, query and note stay as entered.
TEST_F(CallEditorTest, AFailedSaveKeepsTheChoices)
{
    CallEditor editor(*store, callOf("C9", 0, 1, 30), person("P-bob", "Bob"));
    editor.prefill();
    editor.setQuery("jo");
    editor.setSummary("offline");
    failNextRequest(503, errorBody("unavailable"));
    runTask(editor.save());
    EXPECT_TRUE(editor.error());
    EXPECT_FALSE(editor.saving());
    EXPECT_EQ(editor.personId(), "P-bob");
    EXPECT_EQ(editor.query(), "jo");
    EXPECT_EQ(editor.summary(), "offline");
}

// The sheet stays open with the reason; the call's note is gone from the lists.
TEST_F(CallEditorTest, ASaveOfACallDeletedOnAnotherDeviceSaysSo)
{
    // The document exists when the store loads, so the editor sees the call as already in the
    // account.
    put(kInteractions, "mac_C9", {{"summary", text("from the phone")}});
    runTask(store->reload());
    const RawCallRow row = callOf("C9", 0, 1, 30);
    ASSERT_TRUE(store->interactionForCall(row));
    CallEditor editor(*store, row, person("P-bob", "Bob"));
    editor.prefill();
    int dismissed = 0;
    QObject::connect(&editor, &EditorForm::dismissRequested, [&] { ++dismissed; });
    // The document is removed only on the backend, after prefill, so the store still lists it when
    // save runs.
    backend.removeDocument(user, kInteractions, "mac_C9");

    // The failure names the deletion and requests no dismiss, and the store then drops its note
    // for the call.
    runTask(editor.save());
    EXPECT_EQ(editor.error(), "This call was deleted on another device.");
    EXPECT_EQ(dismissed, 0);
    EXPECT_FALSE(store->interactionForCall(row));
    EXPECT_FALSE(backend.document(user, kInteractions, "mac_C9"));
}

} // namespace
} // namespace ringlore::test
