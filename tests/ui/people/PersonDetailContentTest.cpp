/*
 * Checks the plain data the person screen is built from. PersonProfile::of turns one CloudPerson
 * into the name, role line, labelled phones and emails, and about text. PersonRecords::of reads a
 * person's notes and follow-ups from the fixture's store after a reload and turns them into
 * capped, counted, formatted rows. Each test puts documents into the store, reloads it with
 * runTask, and then inspects the returned values.
 */
#include "ui/people/PersonDetailContent.h"

#include "ui/common/EditorFixture.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

QString roleLineOf(const QString& jobTitle, const QString& company)
{
    CloudPerson p;
    p.jobTitle = jobTitle;
    p.company = company;
    return PersonProfile::of(p).roleLine.value_or("<none>");
}

TEST_F(DetailContentTest, ProfileComesFromThePersonCopy)
{
    // Both parts are joined with " · ", either part alone stands alone, and two empty parts give
    // no line rather than an empty one.
    EXPECT_EQ(roleLineOf("CTO", "Acme"), "CTO · Acme");
    EXPECT_EQ(roleLineOf("", "Acme"), "Acme");
    EXPECT_EQ(roleLineOf("CTO", ""), "CTO");
    EXPECT_EQ(roleLineOf("", ""), "<none>");

    CloudPerson p = person("P1", "Ann");
    // The same number appears twice, once with a label and once without, to show that nothing is
    // merged.
    p.phones = {{"+1 555", QStringLiteral("mobile")}, {"+1 555", std::nullopt}};
    p.emails = {{"ann@example.org", QStringLiteral("work")}};
    const PersonProfile profile = PersonProfile::of(p);
    EXPECT_EQ(profile.name, "Ann");
    ASSERT_EQ(profile.phones.size(), 2u); // duplicates stay
    EXPECT_EQ(profile.phones[0].value, "+1 555");
    // Labels come back wrapped in parentheses, and a missing label stays absent (next check).
    EXPECT_EQ(profile.phones[0].label, "(mobile)");
    EXPECT_FALSE(profile.phones[1].label);
    ASSERT_EQ(profile.emails.size(), 1u);
    EXPECT_EQ(profile.emails[0].label, "(work)");

    EXPECT_TRUE(PersonProfile::of(person("P2", "Bo")).phones.empty());
    // A person without notes has no about text. Below, notes made only of blanks are still kept as
    // they are.
    EXPECT_FALSE(PersonProfile::of(person("P2", "Bo")).about);
    CloudPerson blanks = person("P3", "Cy");
    blanks.notes = "  ";
    EXPECT_EQ(PersonProfile::of(blanks).about, "  "); // blanks are text
}

TEST_F(DetailContentTest, RecordsAreCappedAndCounted)
{
    // Seventy-five interactions one minute apart from a fixed UTC start, so N74 is the newest. The
    // list keeps 50 of them while the heading counts all 75.
    for (int i = 0; i < 75; ++i) {
        const QString stamp = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)
                                  .addSecs(i * 60)
                                  .toString(Qt::ISODate);
        put("interactions", QStringLiteral("N%1").arg(i),
            {{"personId", text("P1")},
             {"summary", text(QStringLiteral("n%1").arg(i))},
             {"occurredAt", text(stamp)}});
    }
    // The first three follow-ups are "done", which leaves 12 open. The heading counts those 12 and
    // the list shows at most 10.
    for (int i = 0; i < 15; ++i)
        put("commitments", QStringLiteral("F%1").arg(i),
            {{"personId", text("P1")},
             {"title", text(QStringLiteral("f%1").arg(i))},
             {"status", text(i < 3 ? "done" : "open")}});
    // This note belongs to P2 and must not raise P1's count.
    put("interactions", "OTHER", {{"personId", text("P2")}});
    // Records are read from the store only after a reload picks up what was put.
    runTask(store->reload());

    const PersonRecords records = PersonRecords::of("P1", *store);
    EXPECT_EQ(records.notesHeading, "Notes (75)");
    ASSERT_EQ(records.notes.size(), 50u);
    EXPECT_EQ(records.notes.front().title, "n74"); // newest first
    EXPECT_EQ(records.notes.front().note.id, "N74");
    EXPECT_EQ(records.followUpsHeading, "Follow-ups (12)");
    EXPECT_EQ(records.followUps.size(), 10u);

    // With no records, both headings are absent rather than reading "(0)".
    const PersonRecords none = PersonRecords::of("P3", *store);
    EXPECT_FALSE(none.notesHeading);
    EXPECT_TRUE(none.notes.empty());
    EXPECT_FALSE(none.followUpsHeading);
}

TEST_F(DetailContentTest, NoteAndFollowUpRowTexts)
{
    put("interactions", "A",
        {{"personId", text("P1")}, {"summary", text("Lunch")}, {"sourceNote", text("src")}});
    put("interactions", "B", {{"personId", text("P1")}, {"sourceNote", text("From a letter")}});
    put("interactions", "C", {{"personId", text("P1")}, {"occurredAt", text("not a date")}});
    put("commitments", "F1",
        {{"personId", text("P1")}, {"title", text("Ask")}, {"direction", text("theirs")}});
    put("commitments", "F2",
        {{"personId", text("P1")}, {"title", text("Send")}, {"direction", text("mine")}});
    put("commitments", "F3", {{"personId", text("P1")}, {"title", text("Odd")}});
    put("commitments", "F4",
        {{"personId", text("P1")}, {"title", text("Odder")}, {"direction", text("Theirs")}});
    runTask(store->reload());

    const PersonRecords records = PersonRecords::of("P1", *store);
    std::map<QString, QStringList> notes; // id to title and date
    for (const PersonRecords::NoteRow& row : records.notes)
        notes[row.note.id] = {row.title, row.when};
    // A summary wins over sourceNote as the title, and a missing occurredAt shows as "—".
    EXPECT_EQ(notes["A"], (QStringList{"Lunch", "—"}));
    // Without a summary, the sourceNote becomes the title.
    EXPECT_EQ(notes["B"], (QStringList{"From a letter", "—"}));
    // With neither a summary nor a sourceNote, the title is "Note", and an unparseable occurredAt
    // is shown exactly as stored.
    EXPECT_EQ(notes["C"], (QStringList{"Note", "not a date"}));

    std::map<QString, QString> followUps;
    for (const PersonRecords::FollowUpRow& row : records.followUps)
        followUps[row.title] = row.detail;
    // Only the exact word "theirs" gives "Them". "mine", a missing direction and "Theirs" with a
    // capital all give "You", and a missing due date shows as "—".
    EXPECT_EQ(followUps["Ask"], "Them · due —");
    EXPECT_EQ(followUps["Send"], "You · due —");
    EXPECT_EQ(followUps["Odd"], "You · due —");
    EXPECT_EQ(followUps["Odder"], "You · due —");
}

} // namespace
} // namespace ringlore::test
