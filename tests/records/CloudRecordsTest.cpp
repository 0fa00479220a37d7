/*
 * Checks how CloudPerson, CloudInteraction and CloudCommitment read a FirestoreDoc's fields. Each
 * field is taken only when its value has the expected kind; anything else leaves the field at its
 * default. The tests also cover which phone and email values become LabeledEntry items, how a
 * person's display name and subtitle are composed, and how an interaction's links are kept as
 * compact JSON text. Equality is checked down to whether a label is set at all.
 */
#include "records/CloudCommitment.h"
#include "records/CloudInteraction.h"
#include "records/CloudPerson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace ringlore;

namespace {

// Wraps fields in a document whose id is always doc-1, which is why each expected record below
// sets only its id to that value.
FirestoreDoc document(PlainValue::Map fields)
{
    FirestoreDoc doc;
    doc.id = QStringLiteral("doc-1");
    doc.fields = std::move(fields);
    doc.updateTime = QStringLiteral("2025-01-01T00:00:00Z");
    return doc;
}

// Builds a LabeledEntry whose label is absent unless given; an absent label does not compare equal
// to an empty one.
LabeledEntry entry(const char* value, std::optional<QString> label = std::nullopt)
{
    return LabeledEntry{QString::fromUtf8(value), std::move(label)};
}

} // namespace

TEST(CloudRecordsTest, EmptyPersonDocument)
{
    const CloudPerson person = CloudPerson::fromDocument(document({}));
    CloudPerson expected;
    expected.id = QStringLiteral("doc-1");
    EXPECT_EQ(person, expected);
    // With no name, company or phone, the display name falls back to the literal Unnamed, and the
    // subtitle is empty.
    EXPECT_EQ(person.displayName(), QStringLiteral("Unnamed"));
    EXPECT_EQ(person.subtitle(), QString());
}

TEST(CloudRecordsTest, PersonReadsEachFieldOnlyWhenOfItsKind)
{
    const CloudPerson person = CloudPerson::fromDocument(document({
        {"firstName", "Ada"},
        {"lastName", "Lovelace"},
        {"preferredName", "  "},
        {"company", "Engines Ltd"},
        {"jobTitle", "Analyst"},
        {"phones", PlainValue::List{PlainValue("+44 20 7946 0958")}},
        {"emails", PlainValue::List{PlainValue(
                       PlainValue::Map{{"value", "ada@example.com"}, {"label", "work"}})}},
        {"notes", ""},
        {"isFavorite", true},
        {"isDeleted", true},
        {"createdAt", "2025-01-01T00:00:00.000Z"},
        {"updatedAt", ""},
        {"unknownField", 7},
    }));
    EXPECT_EQ(person.firstName, QStringLiteral("Ada"));
    EXPECT_EQ(person.lastName, QStringLiteral("Lovelace"));
    // The two blanks are kept, and the same blanks become the display name in the table below.
    EXPECT_EQ(person.preferredName, QStringLiteral("  ")); // never trimmed
    EXPECT_EQ(person.company, QStringLiteral("Engines Ltd"));
    EXPECT_EQ(person.jobTitle, QStringLiteral("Analyst"));
    EXPECT_EQ(person.phones, QList<LabeledEntry>{entry("+44 20 7946 0958")});
    EXPECT_EQ(person.emails, QList<LabeledEntry>{entry("ada@example.com", QStringLiteral("work"))});
    // An empty notes string equals an empty QString, but an empty updatedAt is read as no date at
    // all.
    EXPECT_EQ(person.notes, QString()); // an empty text stays text...
    EXPECT_TRUE(person.isFavorite);
    EXPECT_TRUE(person.isDeleted);
    EXPECT_EQ(person.createdAt, QStringLiteral("2025-01-01T00:00:00.000Z"));
    EXPECT_EQ(person.updatedAt, std::nullopt); // ...an empty date is absent

    // Every value here has the wrong kind for its field: a number for a name, null for a name, 1
    // or "true" for a flag, a number for a date, and a map or a string where a list is read. Each
    // one is ignored, so the record equals an empty one.
    const CloudPerson mistyped = CloudPerson::fromDocument(document({
        {"firstName", 42},
        {"lastName", PlainValue()},
        {"isFavorite", 1},
        {"isDeleted", "true"},
        {"createdAt", 1735689600},
        {"phones", PlainValue::Map{{"value", "5551234567"}}},
        {"emails", "ada@example.com"},
    }));
    CloudPerson empty;
    empty.id = QStringLiteral("doc-1");
    EXPECT_EQ(mistyped, empty);
}

TEST(CloudRecordsTest, PhoneAndEmailEntries)
{
    // Only plain text and maps with a non-empty text value become entries; empty strings, numbers,
    // booleans, nulls, nested lists and maps without a value are all dropped.
    const PlainValue::List phones{
        PlainValue("5551234567"),
        PlainValue(""),
        PlainValue(42),
        PlainValue(
            PlainValue::Map{{"value", "5550001111"}, {"label", ""}, {"customLabel", "boat"}}),
        PlainValue(PlainValue::Map{{"label", "home"}}),
        std::nullopt,
        PlainValue(
            PlainValue::Map{{"value", "5552223333"}, {"label", "home"}, {"customLabel", "x"}}),
        PlainValue(PlainValue::Map{{"value", "5552223333"}, {"label", 3}, {"customLabel", 4}}),
        PlainValue(PlainValue::Map{{"value", ""}, {"label", "empty"}}),
        PlainValue(PlainValue::List{PlainValue("5554445555")}),
        PlainValue(true),
        PlainValue(),
    };
    const CloudPerson person = CloudPerson::fromDocument(document({{"phones", phones}}));
    // Traced from the list above: the empty label gives way to customLabel boat, label home wins
    // over customLabel x, non-text labels leave no label, and 5552223333 is kept twice, once with
    // and once without a label.
    const QList<LabeledEntry> expected{
        entry("5551234567"),
        entry("5550001111", QStringLiteral("boat")),
        entry("5552223333", QStringLiteral("home")),
        entry("5552223333"),
    };
    EXPECT_EQ(person.phones, expected);
}

TEST(CloudRecordsTest, DisplayNameAndSubtitle)
{
    struct Case {
        CloudPerson person;
        const char* displayName;
        const char* subtitle;
    };
    const auto person = [](const char* first, const char* last, const char* preferred,
                           const char* company, const char* job, QList<LabeledEntry> phones,
                           QList<LabeledEntry> emails) {
        CloudPerson p;
        p.firstName = QString::fromUtf8(first);
        p.lastName = QString::fromUtf8(last);
        p.preferredName = QString::fromUtf8(preferred);
        p.company = QString::fromUtf8(company);
        p.jobTitle = QString::fromUtf8(job);
        p.phones = std::move(phones);
        p.emails = std::move(emails);
        return p;
    };
    const QList<LabeledEntry> phone{entry("555-0100"), entry("555-0199")};
    const QList<LabeledEntry> mail{entry("a@example.com")};
    // The display name takes preferredName as stored, even blanks. Failing that it uses first and
    // last name joined by a space, then company, then the first phone, then Unnamed. The subtitle
    // joins job title, company, first phone and first email with a middle dot and skips empty
    // parts. An email never becomes the display name, and only the first of the two phones
    // appears.
    const Case cases[] = {
        {person("Ada", "Lovelace", "Countess", "", "", {}, {}), "Countess", ""},
        {person("Ada", "Lovelace", "", "", "", {}, {}), "Ada Lovelace", ""},
        {person("", "Lovelace", "", "", "", {}, {}), "Lovelace", ""},
        {person("Ada", "", "", "", "", {}, {}), "Ada", ""},
        {person("", "", "  ", "", "", {}, {}), "  ", ""},
        {person("", "", "", "Engines", "", phone, {}), "Engines", "Engines · 555-0100"},
        {person("", "", "", "", "", phone, {}), "555-0100", "555-0100"},
        {person("", "", "", "", "Analyst", phone, {}), "555-0100", "Analyst · 555-0100"},
        {person("", "", "", "Engines", "Analyst", phone, mail), "Engines",
         "Analyst · Engines · 555-0100 · a@example.com"},
        {person("", "", "", "", "", {}, mail), "Unnamed", "a@example.com"},
    };
    for (const Case& c : cases) {
        // Tags any failure with the expected display name so the failing row is visible.
        SCOPED_TRACE(c.displayName);
        EXPECT_EQ(c.person.displayName(), QString::fromUtf8(c.displayName));
        EXPECT_EQ(c.person.subtitle(), QString::fromUtf8(c.subtitle));
    }
}

TEST(CloudRecordsTest, InteractionDocument)
{
    // The nested 9007199254740993 is one more than 2^53, so a double would round it; reading it
    // back equal shows the links text keeps it as an integer.
    const PlainValue::List links{
        PlainValue(PlainValue::Map{{"personId", "A"},
                                   {"roles", PlainValue::List{PlainValue("participant")}},
                                   {"removedAt", PlainValue()},
                                   {"extra", PlainValue::Map{{"n", 9007199254740993LL}}}}),
    };
    const CloudInteraction interaction = CloudInteraction::fromDocument(document({
        {"personId", "P1"},
        {"summary", "Talked"},
        {"sourceNote", "raw"},
        {"occurredAt", "2025-03-01T09:30:00.000Z"},
        {"channel", "phone"},
        {"phoneNumber", "+1 555 0100"},
        {"deviceContactName", "Ada"},
        {"callDirection", "incoming"},
        {"isDeleted", false},
        {"createdAt", ""},
        {"noteSchema", 2},
        {"links", links},
    }));
    EXPECT_EQ(interaction.id, QStringLiteral("doc-1"));
    EXPECT_EQ(interaction.personId, QStringLiteral("P1"));
    EXPECT_EQ(interaction.summary, QStringLiteral("Talked"));
    EXPECT_EQ(interaction.sourceNote, QStringLiteral("raw"));
    EXPECT_EQ(interaction.occurredAt, QStringLiteral("2025-03-01T09:30:00.000Z"));
    EXPECT_EQ(interaction.channel, QStringLiteral("phone"));
    EXPECT_EQ(interaction.phoneNumber, QStringLiteral("+1 555 0100"));
    EXPECT_EQ(interaction.deviceContactName, QStringLiteral("Ada"));
    EXPECT_EQ(interaction.callDirection, QStringLiteral("incoming"));
    EXPECT_FALSE(interaction.isDeleted);
    // An empty createdAt is read as absent, just as updatedAt is for people.
    EXPECT_EQ(interaction.createdAt, std::nullopt);
    EXPECT_EQ(interaction.noteSchema, 2);
    ASSERT_TRUE(interaction.linksJSON);
    // No spaces means the links are written as compact JSON rather than indented text.
    EXPECT_FALSE(interaction.linksJSON->contains(u' '));
    // The text reads back to the same links, a 64-bit integer included.
    const QJsonDocument parsed = QJsonDocument::fromJson(interaction.linksJSON->toUtf8());
    EXPECT_EQ(PlainValue::fromJson(parsed.array()), PlainValue(links));
}

TEST(CloudRecordsTest, InteractionSchemaAndLinksOfOtherKinds)
{
    struct Case {
        const char* name;
        PlainValue::Map fields;
        qint64 noteSchema;
        std::optional<QString> linksJSON;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // noteSchema is read only from an integer, so 2.0 or "2" leaves it 0. linksJSON is set only
    // when links is a list, and not even then when a value such as NaN cannot be written as JSON.
    // A null entry comes out as [null].
    const Case cases[] = {
        {"no fields", {}, 0, std::nullopt},
        {"schema as double", {{"noteSchema", 2.0}}, 0, std::nullopt},
        {"schema as text", {{"noteSchema", "2"}}, 0, std::nullopt},
        {"empty links", {{"links", PlainValue::List{}}}, 0, QStringLiteral("[]")},
        {"links as map", {{"links", PlainValue::Map{}}}, 0, std::nullopt},
        {"links as text", {{"links", "[]"}}, 0, std::nullopt},
        {"links with an empty entry",
         {{"links", PlainValue::List{std::nullopt}}},
         0,
         QStringLiteral("[null]")},
        {"links JSON cannot carry",
         {{"links", PlainValue::List{PlainValue(nan)}}},
         0,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CloudInteraction interaction = CloudInteraction::fromDocument(document(c.fields));
        EXPECT_EQ(interaction.noteSchema, c.noteSchema);
        EXPECT_EQ(interaction.linksJSON, c.linksJSON);
    }
}

TEST(CloudRecordsTest, CommitmentDocument)
{
    // isDeleted given as the integer 0 and completedAt given as null are both ignored. The
    // expected record never sets them or remindAtDueTime, so the false read here matches the
    // default.
    const CloudCommitment commitment = CloudCommitment::fromDocument(document({
        {"personId", "P1"},
        {"title", "Call back"},
        {"status", "open"},
        {"direction", "mine"},
        {"dueAt", "2025-03-02T09:30:00"},
        {"callbackNumber", "555-0100"},
        {"completedAt", PlainValue()},
        {"isDeleted", 0},
        {"createdAt", "2025-03-01T09:30:00.000Z"},
        {"remindAtDueTime", false},
    }));
    CloudCommitment expected;
    expected.id = QStringLiteral("doc-1");
    expected.personId = QStringLiteral("P1");
    expected.title = QStringLiteral("Call back");
    expected.status = QStringLiteral("open");
    expected.direction = QStringLiteral("mine");
    expected.dueAt = QStringLiteral("2025-03-02T09:30:00");
    expected.callbackNumber = QStringLiteral("555-0100");
    expected.createdAt = QStringLiteral("2025-03-01T09:30:00.000Z");
    EXPECT_EQ(commitment, expected);

    CloudCommitment empty;
    empty.id = QStringLiteral("doc-1");
    // A document with no fields gives a commitment holding only its id.
    EXPECT_EQ(CloudCommitment::fromDocument(document({})), empty);
}

TEST(CloudRecordsTest, EqualityComparesEveryFieldAndLabel)
{
    const FirestoreDoc doc =
        document({{"phones", PlainValue::List{PlainValue(
                                 PlainValue::Map{{"value", "555-0100"}, {"label", "home"}})}}});
    const CloudPerson a = CloudPerson::fromDocument(doc);
    CloudPerson b = CloudPerson::fromDocument(doc);
    EXPECT_EQ(a, b);
    // Both an empty label and an absent label differ from home, and from each other, so equality
    // checks whether the optional is set and not just its text.
    b.phones[0].label = QString();
    EXPECT_NE(a, b);
    b.phones[0].label = std::nullopt;
    EXPECT_NE(a, b);
    const LabeledEntry emptyLabel{QStringLiteral("1"), QString()};
    const LabeledEntry noLabel{QStringLiteral("1"), std::nullopt};
    EXPECT_NE(emptyLabel, noLabel);
}
