#include "CloudStoreFixture.h"
#include "support/CallRows.h"
#include "support/RecordIds.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

const QString kPeople = QStringLiteral("people");
const QString kInteractions = QStringLiteral("interactions");
const QString kCommitments = QStringLiteral("commitments");

QJsonObject person(const QString& first, bool deleted = false)
{
    return {{"firstName", text(first)}, {"isDeleted", boolean(deleted)}};
}

class CloudStoreTest : public CloudStoreFixture {
protected:
    void reload() { runTask(store->reload()); }
};

// ---- publishing ----

TEST_F(CloudStoreTest, StartsEmptyAndIdle)
{
    EXPECT_TRUE(store->people().empty());
    EXPECT_TRUE(store->interactions().empty());
    EXPECT_TRUE(store->commitments().empty());
    EXPECT_FALSE(store->loading());
    EXPECT_FALSE(store->error());
    EXPECT_FALSE(store->loadedAt());
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(CloudStoreTest, EmptyCollectionsPublishEmptyListsAndSignalEveryField)
{
    QSignalSpy people(store.get(), &CloudStore::peopleChanged);
    QSignalSpy interactions(store.get(), &CloudStore::interactionsChanged);
    QSignalSpy commitments(store.get(), &CloudStore::commitmentsChanged);
    QSignalSpy loading(store.get(), &CloudStore::loadingChanged);
    QSignalSpy error(store.get(), &CloudStore::errorChanged);
    QSignalSpy loadedAt(store.get(), &CloudStore::loadedAtChanged);

    reload();

    EXPECT_TRUE(store->people().empty());
    EXPECT_EQ(store->loadedAt(), now);
    EXPECT_FALSE(store->error());
    EXPECT_FALSE(store->loading());
    // Every assignment signals, equal values included.
    EXPECT_EQ(people.count(), 1);
    EXPECT_EQ(interactions.count(), 1);
    EXPECT_EQ(commitments.count(), 1);
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(error.count(), 1);
    EXPECT_EQ(loadedAt.count(), 1);
    EXPECT_EQ(listingCount(), 3);
}

TEST_F(CloudStoreTest, DeletedRecordsAreNeverPublishedNorFound)
{
    put(kPeople, "P1", person("Ada"));
    put(kPeople, "P2", person("Gone", true));
    put(kInteractions, "mac_CALL1", {{"personId", text("P2")}, {"isDeleted", boolean(true)}});
    put(kInteractions, "N1", {{"personId", text("P2")}});
    put(kCommitments, "C1", {{"personId", text("P1")}, {"isDeleted", boolean(true)}});
    put(kCommitments, "C2", {{"personId", text("P1")}, {"isDeleted", integer(1)}});
    reload();

    EXPECT_EQ(idsOf(store->people()), QStringList{"P1"});
    EXPECT_EQ(idsOf(store->interactions()), QStringList{"N1"});
    EXPECT_EQ(idsOf(store->commitments()), QStringList{"C2"}); // 1 is no Boolean
    EXPECT_EQ(store->personName("P2"), "Unknown person");
    EXPECT_FALSE(store->personWithId("P2"));
    EXPECT_FALSE(store->interactionForCall(CallRowBuilder().id("CALL1")));
}

TEST_F(CloudStoreTest, ListsEveryPageOfAHugeCollection)
{
    for (int i = 0; i < 650; ++i)
        put(kInteractions, QString("N%1").arg(i, 4, 10, QChar('0')), {{"summary", text("x")}});
    reload();
    EXPECT_EQ(store->interactions().size(), 650u);
    EXPECT_EQ(listingCount(), 5); // three pages of interactions
}

// ---- failures ----

struct FailureCase {
    const char* label;
    // Per request in order of arrival: a failure message (empty: served as usual) and a
    // delay, so failures arrive in different orders.
    std::vector<std::pair<QString, int>> script;

    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }
};

class ReloadFailure : public CloudStoreTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ReloadFailure, ShowsTheFirstFailureInListingOrderAndPublishesNothing)
{
    put(kPeople, "P1", person("Ada"));
    put(kInteractions, "N1", {{"summary", text("old")}});
    put(kCommitments, "C1", {{"title", text("old")}});
    reload();
    const auto people = store->people();
    const auto interactions = store->interactions();
    const auto commitments = store->commitments();
    const QDateTime firstLoad = now;
    put(kPeople, "P2", person("Bea"));
    put(kInteractions, "N2", {{"summary", text("new")}});
    put(kCommitments, "C2", {{"title", text("new")}});
    now = now.addSecs(60);

    const int first = backend.requestCount() + 1;
    const auto& script = GetParam().script;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const auto& [message, delayMs] = script[i];
        FakeFault fault = message.isEmpty() ? FakeFault::delayed(std::chrono::milliseconds(delayMs))
                                            : FakeFault::answer(500, errorBody(message));
        fault.delay = std::chrono::milliseconds(delayMs);
        backend.scriptFault(first + int(i), fault);
    }
    reload();

    // The expected failure, from which collection each scripted request actually listed.
    std::map<QString, QString> failureOf;
    const std::vector<FakeRequest> sent = requestsFrom(first - 1);
    for (std::size_t i = 0; i < sent.size() && i < script.size(); ++i) {
        if (!script[i].first.isEmpty() && !failureOf.count(collectionOf(sent[i])))
            failureOf[collectionOf(sent[i])] = script[i].first;
    }
    QString expected;
    for (const QString& c : {kPeople, kInteractions, kCommitments}) {
        if (failureOf.count(c)) {
            expected = "HTTP 500: " + failureOf[c];
            break;
        }
    }
    ASSERT_FALSE(expected.isEmpty()) << GetParam().label;

    EXPECT_EQ(store->error(), expected) << GetParam().label;
    EXPECT_EQ(store->people(), people);
    EXPECT_EQ(store->interactions(), interactions);
    EXPECT_EQ(store->commitments(), commitments);
    EXPECT_EQ(store->loadedAt(), firstLoad);
    EXPECT_FALSE(store->loading());

    // The next reload starts clean and publishes.
    reload();
    EXPECT_FALSE(store->error());
    EXPECT_EQ(store->people().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ReloadFailure,
    testing::Values(FailureCase{"last listing fails", {{"", 0}, {"", 0}, {"third", 0}}},
                    FailureCase{"first fails last, second fails first",
                                {{"first", 150}, {"second", 0}, {"", 0}}},
                    FailureCase{"all fail, the last one soonest",
                                {{"first", 120}, {"second", 60}, {"third", 0}}},
                    FailureCase{"middle fails while the others are slow",
                                {{"", 100}, {"second", 0}, {"", 100}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(CloudStoreTest, AListingThatFailsOnItsLastPagePublishesNothing)
{
    for (int i = 0; i < 301; ++i)
        put(kInteractions, QString("N%1").arg(i, 3, 10, QChar('0')), {});
    const int secondPage = backend.requestCount() + 4; // after the three first pages
    backend.scriptFault(secondPage, FakeFault::answer(503, errorBody("busy")));
    reload();
    EXPECT_EQ(store->error(), "HTTP 503: busy");
    EXPECT_TRUE(store->interactions().empty());
    EXPECT_FALSE(store->loadedAt());
}

TEST_F(CloudStoreTest, SignedOutReloadShowsNotSignedInAndSendsNothing)
{
    auth->signOut();
    reload();
    EXPECT_EQ(store->error(), "Not signed in.");
    EXPECT_EQ(backend.requestCount(), 0);
}

// ---- one reload at a time ----

TEST_F(CloudStoreTest, AReloadAskedForWhileOneRunsRunsOnceMoreAfterIt)
{
    put(kPeople, "P1", person("Ada"));
    backend.scriptFault(1, FakeFault::held().repeated(3));
    QCoro::Task<void> running = store->reload();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 3; }));
    ASSERT_TRUE(store->loading());

    // Asked twice more while running: returns at once, changes nothing, remembered once.
    QSignalSpy error(store.get(), &CloudStore::errorChanged);
    runTask(store->reload());
    runTask(store->reload());
    EXPECT_EQ(error.count(), 0);
    EXPECT_TRUE(store->loading());
    put(kPeople, "P2", person("Bea"));

    backend.releaseHeld();
    runTask(std::move(running));
    EXPECT_FALSE(store->loading());
    EXPECT_EQ(listingCount(), 6);
    EXPECT_EQ(idsOf(store->people()), (QStringList{"P1", "P2"}));
}

TEST_F(CloudStoreTest, AnEditDuringAReloadStillShowsUp)
{
    backend.scriptFault(1, FakeFault::held().repeated(3));
    QCoro::Task<void> running = store->reload();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 3; }));

    runTask(store->addNote("P1", "Met for coffee", "", "inPerson"));
    backend.releaseHeld();
    runTask(std::move(running));

    ASSERT_EQ(store->interactions().size(), 1u);
    EXPECT_EQ(store->interactions()[0].summary, "Met for coffee");
}

// ---- account changes ----

TEST_F(CloudStoreTest, SignOutAndAnotherAccountClearTheLists)
{
    put(kPeople, "P1", person("Ada"));
    put(kCommitments, "C1", {});
    reload();
    ASSERT_EQ(store->people().size(), 1u);

    QSignalSpy people(store.get(), &CloudStore::peopleChanged);
    auth->signOut();
    EXPECT_TRUE(store->people().empty());
    EXPECT_TRUE(store->commitments().empty());
    EXPECT_FALSE(store->loadedAt());
    EXPECT_EQ(people.count(), 1);
    EXPECT_EQ(store->personName("P1"), "Unknown person");

    backend.addAccount("bea@example.com", "secret", "U2");
    backend.putDocument("U2", kPeople, "Q1", person("Bea"));
    runTask(auth->signIn("bea@example.com", "secret"));
    reload();
    EXPECT_EQ(idsOf(store->people()), QStringList{"Q1"});
}

TEST_F(CloudStoreTest, ATokenRefreshKeepsTheLists)
{
    put(kPeople, "P1", person("Ada"));
    reload();
    now = now.addSecs(3600); // the ID token is stale: the next request refreshes it
    reload();
    EXPECT_EQ(store->people().size(), 1u);
    EXPECT_TRUE(store->loadedAt());
}

TEST_F(CloudStoreTest, AReloadOfAnAccountThatSignedOutMeanwhileIsDropped)
{
    put(kPeople, "P1", person("Ada"));
    backend.scriptFault(1, FakeFault::held().repeated(3));
    QCoro::Task<void> running = store->reload();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 3; }));

    auth->signOut();
    backend.releaseHeld();
    runTask(std::move(running));
    EXPECT_TRUE(store->people().empty());
    EXPECT_FALSE(store->loadedAt());
}

// ---- orders ----

TEST_F(CloudStoreTest, PeopleByNameIgnoringCaseInTheUserLocale)
{
    // Listed in id order; ties (names equal but for case) keep it.
    put(kPeople, "1", person("eve"));
    put(kPeople, "2", person("Émile"));
    put(kPeople, "3", person("Zoë"));
    put(kPeople, "4", person("Eve"));
    put(kPeople, "5", person("adam"));
    put(kPeople, "6", {{"company", text("Emil GmbH")}});
    put(kPeople, "7", {});
    reload();
    EXPECT_EQ(idsOf(store->people()), (QStringList{"5", "6", "2", "1", "4", "7", "3"}));
}

TEST_F(CloudStoreTest, InteractionsNewestFirstUndatedLast)
{
    put(kInteractions, "a", {{"occurredAt", text("2024-03-01T10:00:00.000Z")}});
    put(kInteractions, "b", {{"occurredAt", text("not a date")}});
    put(kInteractions, "c", {{"occurredAt", text("2024-03-01T12:00:00+02:00")}}); // = a
    put(kInteractions, "d", {});
    put(kInteractions, "e", {{"occurredAt", text("2024-04-01")}});
    put(kInteractions, "f", {{"occurredAt", text("2024-03-02T08:00:00.000000")}});
    put(kInteractions, "g", {{"occurredAt", timestamp("2025-01-01T00:00:00Z")}});
    put(kInteractions, "h", {{"occurredAt", integer(1700000000)}});
    reload();
    EXPECT_EQ(idsOf(store->interactions()), (QStringList{"g", "f", "a", "c", "b", "d", "e", "h"}));
}

TEST_F(CloudStoreTest, CommitmentsOpenFirstThenEarliestDueUndatedLast)
{
    put(kCommitments, "a", {{"status", text("done")}, {"dueAt", text("2024-04-30T09:00:00")}});
    put(kCommitments, "b", {{"status", text("open")}});
    put(kCommitments, "c", {{"status", text("Done")}, {"dueAt", text("2024-05-02T09:00:00")}});
    put(kCommitments, "d", {{"status", text("done")}, {"dueAt", text("2024-04-01T09:00:00")}});
    put(kCommitments, "e", {{"dueAt", text("2024-05-01T09:00:00.000Z")}});
    put(kCommitments, "f", {{"status", text("done")}});
    put(kCommitments, "g", {{"status", text("open")}, {"dueAt", text("garbage")}});
    reload();
    EXPECT_EQ(idsOf(store->commitments()), (QStringList{"e", "c", "b", "g", "d", "a", "f"}));
}

// ---- lookups ----

TEST_F(CloudStoreTest, Lookups)
{
    put(kPeople, "P1", {{"preferredName", text("Ada")}});
    put(kPeople, "P2", {});
    put(kInteractions, "mac_CALL1", {{"personId", text("P1")}});
    put(kInteractions, "N1", {{"personId", text("")}});
    put(kInteractions, "N2", {{"personId", text("p1")}});
    put(kInteractions, "N3", {{"personId", text("P1")}});
    put(kCommitments, "C1", {{"personId", text("P1")}, {"status", text("done")}});
    put(kCommitments, "C2", {{"personId", text("P1")}, {"status", text("Done")}});
    put(kCommitments, "C3", {{"personId", text("P1")}});
    put(kCommitments, "C4", {{"personId", text("P2")}});
    reload();

    EXPECT_EQ(store->personName("P1"), "Ada");
    EXPECT_EQ(store->personName("P2"), "Unnamed");
    EXPECT_EQ(store->personName(""), "—");
    EXPECT_EQ(store->personName("nobody"), "Unknown person");
    EXPECT_FALSE(store->personWithId(""));
    EXPECT_EQ(store->personWithId("P1")->preferredName, "Ada");
    EXPECT_EQ(store->peopleById().keys().size(), 2);

    EXPECT_EQ(idsOf(store->interactionsForPerson("P1")), (QStringList{"N3", "mac_CALL1"}));
    EXPECT_EQ(idsOf(store->interactionsForPerson("")), QStringList{"N1"});
    EXPECT_EQ(idsOf(store->openCommitmentsForPerson("P1")), (QStringList{"C2", "C3"}));
    EXPECT_EQ(store->interactionForCall(CallRowBuilder().id("CALL1"))->id, "mac_CALL1");
    EXPECT_FALSE(store->interactionForCall(CallRowBuilder().id("call1")));
}

} // namespace
} // namespace ringlore::test
