/*
 * Tests the VaultRecordReaders functions that turn a record's JSON text into a typed item, passing
 * recordId as the id to fall back on. Any text that is not one JSON object yields no item. A
 * string field is taken only when it holds a string and is otherwise left empty. Done is read only
 * from true or the number one, and a draft's summary falls back in steps. The decoders are called
 * directly, with no fixture.
 */
#include "vault/VaultRecordReaders.h"

#include <gtest/gtest.h>

using namespace ringlore;

namespace {

const QString recordId = QStringLiteral("REC-1");

} // namespace

TEST(VaultRecordReadersTest, TextsThatAreNotObjectsGiveNoItem)
{
    // Empty text, an array, an array of objects, a string, a number, null, a truncated object and
    // an object followed by text must all be rejected.
    for (const char* text : {"", "[]", "[{\"id\":\"x\"}]", "\"text\"", "12", "null",
                             "{\"id\":", "{\"id\":\"x\"} trailing"}) {
        SCOPED_TRACE(text);
        const QByteArray t = text;
        EXPECT_FALSE(VaultRecordReaders::decodeNote(t, recordId));
        EXPECT_FALSE(VaultRecordReaders::decodeContact(t, recordId));
        EXPECT_FALSE(VaultRecordReaders::decodePromise(t, recordId));
        EXPECT_FALSE(VaultRecordReaders::decodeDraft(t, recordId));
        EXPECT_FALSE(VaultRecordReaders::decodeAudio(t, recordId));
        // The general reader rejects them as well, whatever keys it is given.
        EXPECT_FALSE(VaultRecordReaders::decodeItemFields(t, recordId, QLatin1StringView("a"),
                                                          QLatin1StringView("b")));
    }
}

TEST(VaultRecordReadersTest, IdIsANonEmptyStringElseTheRecordId)
{
    struct Case {
        const char* json;
        QString id;
    };
    // A whitespace-only id is kept as it is. An empty string, any other type or a missing member
    // falls back to recordId.
    const Case cases[] = {
        {R"({"id":"N-7"})", QStringLiteral("N-7")},
        {R"({"id":" "})", QStringLiteral(" ")},
        {R"({"id":""})", recordId},
        {R"({"id":5})", recordId},
        {R"({"id":null})", recordId},
        {R"({"id":["N-7"]})", recordId},
        {R"({})", recordId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const QByteArray text = c.json;
        // Each of these texts is an object, so every decoder gives an item to dereference.
        EXPECT_EQ(VaultRecordReaders::decodeNote(text, recordId)->id, c.id);
        EXPECT_EQ(VaultRecordReaders::decodeContact(text, recordId)->id, c.id);
        EXPECT_EQ(VaultRecordReaders::decodePromise(text, recordId)->id, c.id);
        EXPECT_EQ(VaultRecordReaders::decodeDraft(text, recordId)->id, c.id);
        EXPECT_EQ(VaultRecordReaders::decodeAudio(text, recordId)->id, c.id);
    }
}

TEST(VaultRecordReadersTest, TextFieldsAreStringsTakenUnchangedElseEmpty)
{
    const QByteArray full = R"({"id":"N","text":"  spaced\n","personRef":"P/1",)"
                            R"("audioRef":"A","name":"clip.m4a","data":"AAAA",)"
                            R"("phone":"+1 555","extra":{"kept":true}})";
    // Note fields in order: id, text, personRef, audioRef. Surrounding whitespace in text is kept,
    // and members the note does not read (phone, extra) are ignored.
    EXPECT_EQ(*VaultRecordReaders::decodeNote(full, recordId),
              (VaultNoteItem{"N", "  spaced\n", "P/1", "A"}));
    // The same text read as audio: id, name, personRef, data.
    EXPECT_EQ(*VaultRecordReaders::decodeAudio(full, recordId),
              (VaultAudioItem{"N", "clip.m4a", "P/1", "AAAA"}));

    const QByteArray mistyped =
        R"({"text":7,"personRef":null,"audioRef":true,"name":12,"phone":"+1 555","data":[]})";
    // Every wrongly typed member, null included, reads as empty, and the missing id falls back to
    // recordId.
    EXPECT_EQ(*VaultRecordReaders::decodeNote(mistyped, recordId),
              (VaultNoteItem{recordId, "", "", ""}));
    // Only the phone, a string, is taken; the numeric name is empty.
    EXPECT_EQ(*VaultRecordReaders::decodeContact(mistyped, recordId),
              (VaultContactItem{recordId, "", "+1 555"}));
    EXPECT_EQ(*VaultRecordReaders::decodeAudio(mistyped, recordId),
              (VaultAudioItem{recordId, "", "", ""}));

    // A note carrying only its text, as notes made on the Mac do without an id.
    EXPECT_EQ(*VaultRecordReaders::decodeNote(R"({"text":"hi"})", recordId),
              (VaultNoteItem{recordId, "hi", "", ""}));
    // An empty object still gives a contact, with recordId and empty fields.
    EXPECT_EQ(*VaultRecordReaders::decodeContact("{}", recordId),
              (VaultContactItem{recordId, "", ""}));
}

TEST(VaultRecordReadersTest, ItemFieldsTakeTheGivenKeys)
{
    const auto fields = VaultRecordReaders::decodeItemFields(
        R"({"id":"I","a":"second","personRef":"P","b":"fourth"})", recordId, QLatin1StringView("a"),
        QLatin1StringView("b"));
    ASSERT_TRUE(fields);
    // The four values are the id, the first given key, personRef and the second given key, so "a"
    // and "b" fill the second and fourth places.
    EXPECT_EQ(*fields, (std::array<QString, 4>{"I", "second", "P", "fourth"}));
}

TEST(VaultRecordReadersTest, PromiseDoneIsTrueOrOneOnly)
{
    struct Case {
        const char* done;
        bool expected;
    };
    // 1.0 counts as done, so the test is on the number's value and not its text. 2, 0.5, the
    // string "true", null, an array and a missing member do not count.
    const Case cases[] = {
        {"true", true}, {"1", true},         {"1.0", true},    {"false", false},
        {"0", false},   {"\"true\"", false}, {"2", false},     {"null", false},
        {"0.5", false}, {"[true]", false},   {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.done ? c.done : "absent");
        const QByteArray text =
            c.done ? R"({"id":"P","text":"call mum","done":)" + QByteArray(c.done) + '}'
                   : QByteArray(R"({"id":"P","text":"call mum"})");
        const auto promise = VaultRecordReaders::decodePromise(text, recordId);
        ASSERT_TRUE(promise);
        // The fourth field is empty because the text has no member for it.
        EXPECT_EQ(*promise, (VaultPromiseItem{"P", "call mum", c.expected, ""}));
    }
}

TEST(VaultRecordReadersTest, DraftSummaryFallsBackToTextThenDraft)
{
    struct Case {
        const char* json;
        const char* summary;
    };
    // Summary is used if it is a non-empty string, otherwise text if it is a non-empty string,
    // otherwise "Draft". A whitespace-only summary counts as non-empty and is not trimmed.
    const Case cases[] = {
        {R"({"summary":"plan","text":"other"})", "plan"},
        {R"({"summary":"","text":"from text"})", "from text"},
        {R"({"summary":3,"text":"from text"})", "from text"},
        {R"({"text":""})", "Draft"},
        {R"({"summary":"","text":5})", "Draft"},
        {R"({})", "Draft"},
        {R"({"summary":"  "})", "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto draft = VaultRecordReaders::decodeDraft(c.json, recordId);
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->summary, QString::fromUtf8(c.summary));
    }
}

TEST(VaultRecordReadersTest, ItemsAreEqualOnlyWhenEveryFieldIs)
{
    const QByteArray text = R"({"id":"N","text":"same"})";
    // Two decodes of the same text give equal items. A change in the id alone makes them unequal.
    EXPECT_EQ(VaultRecordReaders::decodeNote(text, recordId),
              VaultRecordReaders::decodeNote(text, recordId));
    EXPECT_NE(VaultRecordReaders::decodeNote(text, recordId),
              VaultRecordReaders::decodeNote(R"({"id":"M","text":"same"})", recordId));
}
