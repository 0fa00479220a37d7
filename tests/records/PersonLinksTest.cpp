#include "records/PersonLinks.h"

#include <gtest/gtest.h>

using namespace ringlore;

namespace {

const PlainValue kParticipant = PlainValue::List{PlainValue("participant")};

PersonLink personLink(PlainValue id, std::optional<PlainValue> removedAt = std::nullopt)
{
    PersonLink l{{"personId", std::move(id)}, {"roles", kParticipant}, {"note", "kept"}};
    if (removedAt)
        l.emplace("removedAt", std::move(*removedAt));
    return l;
}

} // namespace

TEST(PersonLinksTest, LinkPersonId)
{
    EXPECT_EQ(linkPersonId(personLink("A")), QStringLiteral("A"));
    EXPECT_EQ(linkPersonId(personLink("A", PlainValue())), QStringLiteral("A"));
    EXPECT_EQ(linkPersonId(personLink("A", "2025-01-01T00:00:00.000Z")), std::nullopt);
    EXPECT_EQ(linkPersonId(personLink("A", false)), std::nullopt);
    EXPECT_EQ(linkPersonId(personLink("")), std::nullopt);
    EXPECT_EQ(linkPersonId(personLink(7)), std::nullopt);
    EXPECT_EQ(linkPersonId({}), std::nullopt);
}

TEST(PersonLinksTest, LinkedPersonIdsKeepOrderAndDuplicates)
{
    const std::vector<PersonLink> links{personLink("A", PlainValue()),
                                        personLink("B", "2025-01-01"), personLink(""),
                                        personLink("A")};
    EXPECT_EQ(linkedPersonIds(links), (QStringList{"A", "A"}));
    EXPECT_EQ(linkedPersonIds({}), QStringList());
}

TEST(PersonLinksTest, PrimaryLinks)
{
    const PersonLink removedA = personLink("A", "2025-01-01T00:00:00.000Z");
    const PersonLink b = personLink("B");

    // Chosen again: A's link comes first, active, its other keys untouched.
    EXPECT_EQ(primaryLinks({removedA, b}, QStringLiteral("A")),
              (std::vector<PersonLink>{personLink("A"), b}));

    // Someone new: a fresh link in front, the others unchanged.
    const PersonLink newC{{"personId", "C"}, {"roles", kParticipant}};
    EXPECT_EQ(primaryLinks({removedA, b}, QStringLiteral("C")),
              (std::vector<PersonLink>{newC, removedA, b}));

    // Only the first link of the person moves; ids that are not text are passed over;
    // the comparison is exact.
    const PersonLink numeric = personLink(5);
    const PersonLink secondB = personLink("B", "2025-02-01");
    EXPECT_EQ(primaryLinks({numeric, b, secondB}, QStringLiteral("B")),
              (std::vector<PersonLink>{b, numeric, secondB}));
    const PersonLink lowerB{{"personId", "b"}, {"roles", kParticipant}};
    EXPECT_EQ(primaryLinks({b}, QStringLiteral("b")), (std::vector<PersonLink>{lowerB, b}));

    EXPECT_EQ(primaryLinks({}, QStringLiteral("A")),
              std::vector<PersonLink>{(PersonLink{{"personId", "A"}, {"roles", kParticipant}})});
}

// Values kept in their typed form for writing back read as the text they decode to.
TEST(PersonLinksTest, TypedValuesReadAsTheirDecodedText)
{
    const PlainValue stamp = PlainValue::typed({{"timestampValue", "2025-01-01T00:00:00Z"}});
    const PlainValue place =
        PlainValue::typed({{"geoPointValue", QJsonObject{{"latitude", 1.5}, {"longitude", 2.0}}}});
    const PlainValue reference = PlainValue::typed({{"referenceValue", "A"}});

    EXPECT_EQ(linkPersonId(personLink("A", stamp)), std::nullopt);
    EXPECT_EQ(linkPersonId(personLink("A", place)), QStringLiteral("A")); // decodes to nothing
    EXPECT_EQ(linkPersonId(personLink(reference)), QStringLiteral("A"));

    // Found by its decoded id, moved to the front with its id still typed.
    EXPECT_EQ(primaryLinks({personLink("B"), personLink(reference, stamp)}, QStringLiteral("A")),
              (std::vector<PersonLink>{personLink(reference), personLink("B")}));

    EXPECT_EQ(linksJSONText({PlainValue(PersonLink{{"at", stamp}, {"place", place}})}),
              QStringLiteral(R"([{"at":"2025-01-01T00:00:00Z","place":null}])"));
}
