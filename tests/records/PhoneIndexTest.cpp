/*
 * Tests that personIndexByPhone maps each phoneKey to a CloudPerson. When two people share a key,
 * the earlier person keeps it. Deleted people are indexed too. Keys shorter than seven characters
 * are left out. Passing a key set builds a subset that agrees with the full index on every key.
 * isIndexableKey measures length in user-perceived characters, not UTF-16 code units.
 */
#include "records/PhoneIndex.h"

#include "records/PhoneKey.h"

#include <gtest/gtest.h>

using namespace ringlore;

namespace {

CloudPerson person(const char* id, std::initializer_list<const char*> phones, bool deleted = false)
{
    CloudPerson p;
    p.id = QString::fromUtf8(id);
    for (const char* phone : phones)
        p.phones.append(LabeledEntry{QString::fromUtf8(phone), std::nullopt});
    p.isDeleted = deleted;
    return p;
}

// Returns "none" rather than an empty id, so a missed lookup prints something readable in the
// failure message.
QString idFor(const PhoneIndex& index, const char* number)
{
    const auto it = index.constFind(phoneKey(QString::fromUtf8(number)));
    return it == index.constEnd() ? QStringLiteral("none") : it->id;
}

const std::vector<CloudPerson> people{
    person("emergency", {"911"}),
    person("first", {"+1 (555) 123-4567", "555.123.4567"}),
    person("second", {"5551234567", "0044 20 7946 0958"}),
    person("deleted", {"555 765 4321"}, true),
    person("short", {"12345", "1234567"}),
};

} // namespace

TEST(PhoneIndexTest, MatchesByKeyFirstPersonWins)
{
    const PhoneIndex index = personIndexByPhone(people);
    EXPECT_EQ(idFor(index, "555-123-4567"), QStringLiteral("first"));
    EXPECT_EQ(idFor(index, "+44 20 7946 0958"), QStringLiteral("second"));
    EXPECT_EQ(idFor(index, "020 7946 0958"), QStringLiteral("second"));
    // Deleted people are still indexed.
    EXPECT_EQ(idFor(index, "5557654321"), QStringLiteral("deleted")); // filtering is the caller's
    EXPECT_EQ(idFor(index, "911"), QStringLiteral("none"));
    EXPECT_EQ(idFor(index, "12345"), QStringLiteral("none"));
    EXPECT_EQ(idFor(index, "123-4567"), QStringLiteral("short"));
    // Four keys: both spellings of "first" and the plain number of "second" share the key
    // 5551234567; the others are 2079460958, 5557654321 and 1234567. "911" and "12345" are too
    // short to index.
    EXPECT_EQ(index.size(), 4);
}

TEST(PhoneIndexTest, AnIndexOfSomeKeysFindsWhatTheWholeIndexFinds)
{
    const PhoneIndex whole = personIndexByPhone(people);
    const QSet<QString> keys{phoneKey("555-123-4567"), phoneKey("+44 20 7946 0958"),
                             phoneKey("911"),          phoneKey("12345"),
                             phoneKey("123-4567"),     phoneKey("999 999 9999")};
    const PhoneIndex some = personIndexByPhone(people, keys);
    // Only 5551234567, 2079460958 and 1234567 have entries: two keys are too short and "999 999
    // 9999" matches nobody.
    EXPECT_EQ(some.size(), 3);
    for (auto it = some.begin(); it != some.end(); ++it) {
        EXPECT_TRUE(keys.contains(it.key()));
        EXPECT_EQ(it->id, whole.value(it.key()).id);
    }
    for (const QString& key : keys)
        EXPECT_EQ(some.contains(key), whole.contains(key)) << key.toStdString();
}

TEST(PhoneIndexTest, ShortKeysCountCharactersNotCodeUnits)
{
    struct Case {
        const char* key;
        bool indexable;
    };
    const Case cases[] = {
        {"", false},
        {"123456", false},
        {"1234567", true},
        {"٥٥٥١٢٣٤", true},
        // Five keycaps and three mathematical digits are ten code units but short keys.
        {"1\u20E32\u20E33\u20E34\u20E35\u20E3", false},
        {"𝟏𝟐𝟑𝟒", false},
        {"𝟏𝟐𝟑𝟒𝟓𝟔𝟕", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(isIndexableKey(QString::fromUtf8(c.key)), c.indexable);
    }
    // Five keycap characters are ten code units but only five characters, so the person gets no
    // entry.
    EXPECT_TRUE(
        personIndexByPhone({person("keycaps", {"1\u20E32\u20E33\u20E34\u20E35\u20E3"})}).isEmpty());
}
