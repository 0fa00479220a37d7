/*
 * Checks how a note's detail content is built from the note and the store: the header name, which
 * rows appear and with what values, the capitalized type, and the text blocks. Each case starts
 * from an empty note and sets only the fields it tests. capitalizedWords is tested on its own for
 * accented letters and characters outside the BMP.
 */
#include "ui/notes/NoteDetailContent.h"

#include "ui/common/EditorFixture.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

// Returns the row with this label, or one labeled <absent> with no value, so a missing row fails
// the comparison instead of reading past the list.
NoteDetailContent::Row rowOf(const NoteDetailContent& content, const QString& label)
{
    for (const NoteDetailContent::Row& row : content.rows) {
        if (row.label == label)
            return row;
    }
    return {"<absent>", {}};
}

QStringList labelsOf(const NoteDetailContent& content)
{
    QStringList labels;
    for (const NoteDetailContent::Row& row : content.rows)
        labels << row.label;
    return labels;
}

TEST_F(DetailContentTest, NoteRowsAndTheirVisibility)
{
    // Ann Lee is stored so P1 resolves to a name; P9 is left unknown.
    put("people", "P1", personDocument("Ann Lee"));
    runTask(store->reload());
    struct Case {
        const char* label;
        QString personId;
        QString phoneNumber;
        QString deviceContactName;
        QString header;
        QStringList rows;
    };
    // Matched as appears only when the device contact name differs from the header, compared with
    // case: ann lee against Ann Lee shows it, and an unknown person's header is compared the same
    // way.
    const Case cases[] = {
        {"no number, no contact name", "P1", "", "", "Ann Lee", {"When", "Type"}},
        {"number shown", "P1", "+1 555", "", "Ann Lee", {"When", "Type", "Number"}},
        {"contact name equal to the person", "P1", "", "Ann Lee", "Ann Lee", {"When", "Type"}},
        {"differing only in case", "P1", "", "ann lee", "Ann Lee", {"When", "Type", "Matched as"}},
        {"unknown person", "P9", "", "Ann Lee", "Unknown person", {"When", "Type", "Matched as"}},
        {"unknown person, name equal to the header",
         "P9",
         "",
         "Unknown person",
         "Unknown person",
         {"When", "Type"}},
        {"no person", "", "", "", "—", {"When", "Type"}},
    };
    for (const Case& c : cases) {
        CloudInteraction note;
        note.personId = c.personId;
        note.phoneNumber = c.phoneNumber;
        note.deviceContactName = c.deviceContactName;
        const NoteDetailContent content = NoteDetailContent::of(note, *store);
        EXPECT_EQ(content.personName, c.header) << c.label;
        EXPECT_EQ(labelsOf(content), c.rows) << c.label;
        // A note with no occurredAt shows a dash in the When row.
        EXPECT_EQ(rowOf(content, "When").value, "—") << c.label;
    }
    CloudInteraction note;
    note.phoneNumber = "+1 555";
    note.deviceContactName = "Bob";
    // An occurredAt that is not a readable date is shown as it stands.
    note.occurredAt = "yesterday-ish";
    const NoteDetailContent content = NoteDetailContent::of(note, *store);
    EXPECT_EQ(rowOf(content, "Number").value, "+1 555");
    EXPECT_EQ(rowOf(content, "Matched as").value, "Bob");
    EXPECT_EQ(rowOf(content, "When").value, "yesterday-ish");
}

TEST_F(DetailContentTest, NoteTypeAndTexts)
{
    // The type is the channel with each word's first letter raised and the rest lowered; camelCase
    // stays one word, whitespace is kept, and an empty channel reads as Note.
    const std::pair<QString, QString> types[] = {
        {"phone", "Phone"},         {"inPerson", "Inperson"}, {"", "Note"},
        {"in person", "In Person"}, {"EMAIL", "Email"},       {" video\tcall", " Video\tCall"},
    };
    for (const auto& [channel, shown] : types) {
        CloudInteraction note;
        note.channel = channel;
        EXPECT_EQ(rowOf(NoteDetailContent::of(note, *store), "Type").value, shown)
            << channel.toStdString();
    }

    struct Case {
        QString summary;
        QString sourceNote;
        std::vector<std::pair<QString, bool>> texts; // text, secondary
    };
    // The summary comes first as primary text and the source note after it as secondary; with
    // neither, a secondary placeholder line is shown.
    const Case cases[] = {
        {"Lunch", "src", {{"Lunch", false}, {"src", true}}},
        {"", "src", {{"src", true}}},
        {"Lunch", "", {{"Lunch", false}}},
        {"", "", {{"No text content for this entry.", true}}},
    };
    for (const Case& c : cases) {
        CloudInteraction note;
        note.summary = c.summary;
        note.sourceNote = c.sourceNote;
        std::vector<std::pair<QString, bool>> texts;
        for (const NoteDetailContent::Text& t : NoteDetailContent::of(note, *store).texts)
            texts.emplace_back(t.text, t.secondary);
        EXPECT_EQ(texts, c.texts) << (c.summary + "|" + c.sourceNote).toStdString();
    }
}

TEST(CapitalizedWords, FirstCharacterOfEachWord)
{
    EXPECT_EQ(capitalizedWords(""), "");
    // Letters outside ASCII are cased as well.
    EXPECT_EQ(capitalizedWords("élan VITAL"), "Élan Vital");
    EXPECT_EQ(capitalizedWords("𐐨𐐨 x"), "𐐀𐐨 X"); // a character outside the BMP stays whole
}

} // namespace
} // namespace ringlore::test
