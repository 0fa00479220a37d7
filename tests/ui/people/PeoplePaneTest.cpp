/*
 * Checks how the people list filters by favorite flag and by a typed query, and what the pane
 * shows while the store is empty, loading or filtered. The first two tests call the static
 * PeoplePaneModel::filtered on a fixed list and compare the ids that come back, in order. The
 * fixture test builds pane models over the fixture's store, puts people into it, holds the listing
 * request to catch the loading state, and then reads the overlay, subtitle and row count after
 * each query change.
 */
#include "support/RecordIds.h"
#include "ui/common/PaneFixture.h"
#include "ui/people/PeoplePaneModel.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

// Six people in a fixed order. The filtered results below keep this order. Only "ada" carries the
// trailing true, and she is the only one the favorites filter keeps. "jose-decomposed" spells the
// accent as a plain e followed by a combining mark.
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
    // One query as UTF-8 text and the ids it must return, in list order.
    struct Case {
        const char* query;
        QStringList ids;
    };
    // Phone cases traced. "+1 (202) 555-0142" has the digits 12025550142, and its last ten,
    // 2025550142, equal the digits of José's phone. "0142" and "5550142" are also found in Grace's
    // second phone, 3035550142, so both people match.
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
        // Labels any failure with its query, since every case runs through the same line.
        SCOPED_TRACE(c.query);
        EXPECT_EQ(idsOf(PeoplePaneModel::filtered(kPeople, false, QString::fromUtf8(c.query))),
                  c.ids);
    }
    // The favorites-only filter keeps Ada alone, and a query can narrow it further but never widen
    // it: Turing is no favorite.
    EXPECT_EQ(idsOf(PeoplePaneModel::filtered(kPeople, true, {})), QStringList{"ada"});
    EXPECT_EQ(idsOf(PeoplePaneModel::filtered(kPeople, true, "turing")), QStringList{});
}

TEST(PeoplePaneTest, TurkishLocaleFoldsDottedAndDotlessI)
{
    const std::vector<CloudPerson> people = {person("i", "İlkay", ""),
                                             person("dotless", "Irmak", "")};
    // The query matching reads the default locale, so the Turkish rules apply here. They pair the
    // lowercase dotted i with the dotted capital and the lowercase dotless ı with the plain
    // capital.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(idsOf(PeoplePaneModel::filtered(people, false, "ilkay")), QStringList{"i"});
    EXPECT_EQ(idsOf(PeoplePaneModel::filtered(people, false, "ırmak")), QStringList{"dotless"});
    // Sets the default to US English afterwards so that later tests do not fold text the Turkish
    // way. This runs even when an expectation above fails, because EXPECT does not return early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

class PeoplePaneStoreTest : public PaneFixture {};

TEST_F(PeoplePaneStoreTest, EmptyStatesAndTheCountFollowTheQueryAndTheStore)
{
    // Two models over one store. The true flag gives the favorites pane, with its own title, icon
    // and empty-state texts.
    PeoplePaneModel people(*store, false);
    PeoplePaneModel favorites(*store, true);
    EXPECT_EQ(people.title(), "People");
    EXPECT_EQ(favorites.title(), "Favorites");
    const QString added = QStringLiteral("People you add on your iPhone appear here.");
    EXPECT_EQ(people.overlay().message, (ContentUnavailable{"No people yet", "person.2", added}));
    EXPECT_EQ(favorites.overlay().message, (ContentUnavailable{"No favorites", "star", added}));
    // The empty state tests the query as typed: blanks count.
    favorites.setQuery("  ");
    EXPECT_EQ(favorites.overlay().message,
              (ContentUnavailable{"No results", "star", "Try another name or number."}));

    putPerson("ada", {{"firstName", text("Ada")}});
    putPerson("alan", {{"firstName", text("Alan")}, {"company", text("Bletchley")}});
    putPerson("grace", {{"firstName", text("Grace")}});
    // The reload's listing is the next request the backend will count. Scripting it as held keeps
    // the reload in flight until the test releases it.
    const int listing = backend.requestCount() + 1;
    backend.scriptFault(listing, FakeFault::held());
    QCoro::Task<void> reload = store->reload();
    // While the listing is held, a query that matches nobody still shows progress, not "No
    // results".
    people.setQuery("zz");
    EXPECT_EQ(people.overlay().kind, PaneOverlay::Kind::progress);
    // Waits until the request is actually held, so that the release below has something to let go.
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    backend.releaseHeld();
    runTask(std::move(reload));
    EXPECT_EQ(people.overlay().message.title, "No results");
    people.setQuery("al");
    // "al" matches only Alan among the three first names, so the subtitle counts the filtered rows
    // and no overlay covers them.
    EXPECT_EQ(people.subtitle(), "1");
    EXPECT_EQ(people.overlay().kind, PaneOverlay::Kind::none);
    people.setQuery("");
    EXPECT_EQ(people.subtitle(), "3");
    EXPECT_EQ(people.rowCount(), 3);
}

} // namespace
} // namespace ringlore::test
