/*
 * Tests the cloud record store against the fake backend. The tests cover what a reload publishes
 * and signals, and how failed, overlapping or outdated reloads leave the shown lists. They also
 * cover how sign-out and account changes clear the lists, the order each list is sorted in, and
 * lookups over the published records. Each test seeds documents with put, runs a reload to
 * completion, then reads the store's lists and the backend's request log. Tests that need a reload
 * to stay in flight hold backend requests or worker threads and release them later.
 */
#include "CloudStoreFixture.h"
#include "support/CallRows.h"
#include "support/RecordIds.h"
#include "support/ScopedTimeZone.h"

#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

const QString kPeople = QStringLiteral("people");
const QString kInteractions = QStringLiteral("interactions");
const QString kCommitments = QStringLiteral("commitments");

// Builds the fields of a person document: a first name and an isDeleted Boolean.
QJsonObject person(const QString& first, bool deleted = false)
{
    return {{"firstName", text(first)}, {"isDeleted", boolean(deleted)}};
}

class CloudStoreTest : public CloudStoreFixture {
protected:
    // Waits for the whole reload, so the assertions after it see the published result.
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
    // Two changes: loading turns true when the reload starts and false when it ends.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_EQ(error.count(), 1);
    EXPECT_EQ(loadedAt.count(), 1);
    // One listing per collection, since each empty collection fits on a single page.
    EXPECT_EQ(listingCount(), 3);
}

TEST_F(CloudStoreTest, DeletedRecordsAreNeverPublishedNorFound)
{
    put(kPeople, "P1", person("Ada"));
    put(kPeople, "P2", person("Gone", true));
    put(kInteractions, "mac_CALL1", {{"personId", text("P2")}, {"isDeleted", boolean(true)}});
    // Not deleted itself, so it is kept even though the person it names is deleted.
    put(kInteractions, "N1", {{"personId", text("P2")}});
    put(kCommitments, "C1", {{"personId", text("P1")}, {"isDeleted", boolean(true)}});
    put(kCommitments, "C2", {{"personId", text("P1")}, {"isDeleted", integer(1)}});
    reload();

    EXPECT_EQ(idsOf(store->people()), QStringList{"P1"});
    EXPECT_EQ(idsOf(store->interactions()), QStringList{"N1"});
    EXPECT_EQ(idsOf(store->commitments()), QStringList{"C2"}); // 1 is no Boolean
    // A deleted person is not found, so its name reads like that of an id that was never stored.
    EXPECT_EQ(store->personName("P2"), "Unknown person");
    EXPECT_FALSE(store->personWithId("P2"));
    // mac_CALL1 is deleted, so the call with id CALL1 has no interaction.
    EXPECT_FALSE(store->interactionForCall(CallRowBuilder().id("CALL1")));
}

TEST_F(CloudStoreTest, ListsEveryPageOfAHugeCollection)
{
    // Ids are zero-padded to four digits, N0000 to N0649.
    for (int i = 0; i < 650; ++i)
        put(kInteractions, QString("N%1").arg(i, 4, 10, QChar('0')), {{"summary", text("x")}});
    reload();
    EXPECT_EQ(store->interactions().size(), 650u);
    EXPECT_EQ(listingCount(), 5); // three pages of interactions
}

// ---- failures ----

struct FailureCase {
    // Shown in gtest output for each instance, and in the failure messages below.
    const char* label;
    // Per request in order of arrival: a failure message (empty: served as usual) and a
    // delay, so failures arrive in different orders.
    std::vector<std::pair<QString, int>> script;

    // Lets gtest print a case by its label instead of its bytes.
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
    // The store's clock read now at the first reload, so loadedAt still equals this if the failing
    // reload publishes nothing.
    const QDateTime firstLoad = now;
    put(kPeople, "P2", person("Bea"));
    put(kInteractions, "N2", {{"summary", text("new")}});
    put(kCommitments, "C2", {{"title", text("new")}});
    // Moving the clock means any publication by the failing reload would show in loadedAt.
    now = now.addSecs(60);

    // Request numbers count from 1, so this is the number the failing reload's first listing gets.
    const int first = backend.requestCount() + 1;
    const auto& script = GetParam().script;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const auto& [message, delayMs] = script[i];
        // An empty message serves the request as usual after the delay; any other message answers
        // HTTP 500 with that message in an error body.
        FakeFault fault = message.isEmpty() ? FakeFault::delayed(std::chrono::milliseconds(delayMs))
                                            : FakeFault::answer(500, errorBody(message));
        fault.delay = std::chrono::milliseconds(delayMs);
        backend.scriptFault(first + int(i), fault);
    }
    reload();

    // The expected failure, from which collection each scripted request actually listed.
    std::map<QString, QString> failureOf;
    // requestsFrom takes a 0-based index into the log, hence first - 1; its i-th entry is the i-th
    // request to arrive, the one script[i] was attached to.
    const std::vector<FakeRequest> sent = requestsFrom(first - 1);
    for (std::size_t i = 0; i < sent.size() && i < script.size(); ++i) {
        // Keeps one failure per collection: the one on that collection's earliest-arriving failed
        // request.
        if (!script[i].first.isEmpty() && !failureOf.count(collectionOf(sent[i])))
            failureOf[collectionOf(sent[i])] = script[i].first;
    }
    QString expected;
    // The store reports the failure of the first collection in listing order, whatever order the
    // failures arrived in. For example, when request 1 fails after 150 ms and request 2 fails at
    // once, and request 1 listed people, the expected error is "HTTP 500: first".
    for (const QString& c : {kPeople, kInteractions, kCommitments}) {
        if (failureOf.count(c)) {
            expected = "HTTP 500: " + failureOf[c];
            break;
        }
    }
    // Every case scripts at least one failure, so an empty expectation means the requests did not
    // map to collections as the script assumed.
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

// Each pair is a message and a delay in ms for the 1st, 2nd and 3rd request to arrive. The delays
// make failures land in an order unlike arrival. The instances are named case0 to case3.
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
    // The three listings start together and take requests 1 to 3; the fourth is the next page of
    // interactions, which for 301 documents is its last.
    const int secondPage = backend.requestCount() + 4; // after the three first pages
    backend.scriptFault(secondPage, FakeFault::answer(503, errorBody("busy")));
    reload();
    EXPECT_EQ(store->error(), "HTTP 503: busy");
    // People and commitments listed fine, yet nothing at all is published.
    EXPECT_TRUE(store->interactions().empty());
    EXPECT_FALSE(store->loadedAt());
}

TEST_F(CloudStoreTest, SignedOutReloadShowsNotSignedInAndSendsNothing)
{
    auth->signOut();
    reload();
    // With no session the store fails before any request is sent.
    EXPECT_EQ(store->error(), "Not signed in.");
    EXPECT_EQ(backend.requestCount(), 0);
}

// ---- one reload at a time ----

TEST_F(CloudStoreTest, AReloadAskedForWhileOneRunsRunsOnceMoreAfterIt)
{
    put(kPeople, "P1", person("Ada"));
    // Holds requests 1 to 3, the first page of each collection, so the reload stays running until
    // releaseHeld.
    backend.scriptFault(1, FakeFault::held().repeated(3));
    QCoro::Task<void> running = store->reload();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 3; }));
    ASSERT_TRUE(store->loading());

    // Asked twice more while running: returns at once, changes nothing, remembered once.
    QSignalSpy error(store.get(), &CloudStore::errorChanged);
    // Each call returns at once without waiting for the running reload; two asks still yield one
    // extra run, not two.
    runTask(store->reload());
    runTask(store->reload());
    EXPECT_EQ(error.count(), 0);
    EXPECT_TRUE(store->loading());
    // Added after the held listings were sent, so only the extra run can see P2.
    put(kPeople, "P2", person("Bea"));

    backend.releaseHeld();
    runTask(std::move(running));
    EXPECT_FALSE(store->loading());
    // Three listings for the held reload and three for the single extra run.
    EXPECT_EQ(listingCount(), 6);
    EXPECT_EQ(idsOf(store->people()), (QStringList{"P1", "P2"}));
}

TEST_F(CloudStoreTest, AReloadAskedForWhileTheWorkOfOneIsHeldReturnsAtOnce)
{
    put(kPeople, "P1", person("Ada"));
    HeldWorkers workers;
    // Both worker slots are the same held pool, so whichever slot the store picks, its work waits.
    store = makeStore({workers.pool(), workers.pool()});
    QCoro::Task<void> running = store->reload();
    // Requests are not held here, so all three listings reach the backend; only the work on the
    // worker waits.
    ASSERT_TRUE(waitUntil([&] { return listingCount() == 3; }));

    // Its pages cannot be read nor its lists ordered; asking again does not wait for them.
    QSignalSpy error(store.get(), &CloudStore::errorChanged);
    runTask(store->reload());
    EXPECT_TRUE(store->loading());
    EXPECT_TRUE(store->people().empty());
    EXPECT_EQ(error.count(), 0);
    put(kPeople, "P2", person("Bea"));

    // Lets the queued worker tasks run, finishing the first reload and then the extra run asked
    // for meanwhile.
    workers.release();
    runTask(std::move(running));
    EXPECT_FALSE(store->loading());
    EXPECT_EQ(listingCount(), 6);
    EXPECT_EQ(idsOf(store->people()), (QStringList{"P1", "P2"}));
}

// A reload makes its records on the worker the shown lists were not made on, so that the lists
// it replaces free memory of their own; one that fails leaves that worker to the next. Only the
// worker a reload uses need run for it to end.
TEST_F(CloudStoreTest, AReloadMakesItsRecordsOnTheWorkerTheShownListsWereNotMadeOn)
{
    put(kPeople, "P1", person("Ada"));
    HeldWorkers first;
    HeldWorkers second;
    store = makeStore({first.pool(), second.pool()});
    // Only first runs now, so this reload can end only if its records are made on first.
    first.release();
    reload();
    EXPECT_EQ(idsOf(store->people()), QStringList{"P1"});

    // Swap: only second runs, so the next reload ends only on the worker the shown lists were not
    // made on.
    first.hold();
    second.release();
    put(kPeople, "P2", person("Bea"));
    reload();
    EXPECT_EQ(idsOf(store->people()), (QStringList{"P1", "P2"}));

    first.release();
    // Swap back with second held: both the failing reload and the one after it must manage without
    // second.
    second.hold();
    // The next reload's first request answers HTTP 500.
    backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(500));
    reload();
    EXPECT_TRUE(store->error());
    put(kPeople, "P3", person("Cy"));
    reload();
    EXPECT_FALSE(store->error());
    EXPECT_EQ(idsOf(store->people()), (QStringList{"P1", "P2", "P3"}));
}

TEST_F(CloudStoreTest, APageThatCannotBeReadFailsTheReloadAsAFailedListing)
{
    put(kPeople, "P1", person("Ada"));
    reload();
    QJsonParseError notJson;
    // Takes Qt's own message for this truncated document, so the expectation does not depend on
    // its wording.
    QJsonDocument::fromJson("{\"documents\":", &notJson);
    // Truncated JSON fails with the parser's message; valid JSON that is not an object fails with
    // "bad response".
    const std::pair<QByteArray, QString> pages[] = {
        {"{\"documents\":", notJson.errorString()},
        {"[]", "bad response"},
    };
    for (const auto& [body, failure] : pages) {
        // The second request of the next reload answers 200 with this body; the lists from the
        // earlier reload stay shown.
        backend.scriptFault(backend.requestCount() + 2, FakeFault::answer(200, body));
        reload();
        EXPECT_EQ(store->error(), failure) << body.toStdString();
        EXPECT_EQ(idsOf(store->people()), QStringList{"P1"});
    }
}

TEST_F(CloudStoreTest, AnEditDuringAReloadStillShowsUp)
{
    backend.scriptFault(1, FakeFault::held().repeated(3));
    QCoro::Task<void> running = store->reload();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 3; }));

    // The note is written while the listings are held, so those listings were taken before it
    // existed; it must still be shown once they are published.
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
    // Sign-out clears the lists at once, without a reload, and signals peopleChanged once.
    EXPECT_TRUE(store->people().empty());
    EXPECT_TRUE(store->commitments().empty());
    EXPECT_FALSE(store->loadedAt());
    EXPECT_EQ(people.count(), 1);
    EXPECT_EQ(store->personName("P1"), "Unknown person");

    backend.addAccount("bea@example.com", "secret", "U2");
    backend.putDocument("U2", kPeople, "Q1", person("Bea"));
    // The new account's reload lists only its own document, none of U1's.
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

    // Sign-out comes while U1's listings are held; the reload that finishes afterwards must not
    // publish U1's records.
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
    // The accent does not push Émile past Z: it sorts among the other E names, as the user locale
    // orders them.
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
    // g is a Firestore timestamp and the newest. a and c are the same instant and keep id order.
    // b, d, e and h count as undated and come last in id order, so neither a date without a time
    // nor an integer is read as a date.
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
    // Open comes first: e has no status and c's "Done" is not "done", so both count as open, e due
    // before c; undated b and g follow. Then the done ones by due date, d before a, and undated f
    // last.
    EXPECT_EQ(idsOf(store->commitments()), (QStringList{"e", "c", "b", "g", "d", "a", "f"}));
}

// ---- what a reload publishes ----

template <typename Record>
void expectAsListed(const std::vector<Record>& published, const std::vector<FirestoreDoc>& listed)
{
    // Each published record must equal the record made from the listed document with its id; the
    // counts are not compared, since deleted documents are listed but not published.
    for (const Record& record : published) {
        const auto doc =
            std::find_if(listed.begin(), listed.end(),
                         [&record](const FirestoreDoc& d) { return d.id == record.id; });
        ASSERT_NE(doc, listed.end()) << record.id.toStdString();
        EXPECT_EQ(record, Record::fromDocument(*doc)) << record.id.toStdString();
    }
}

// Names that tie, fields missing or of another kind, deleted documents, and dates around the
// hour Berlin repeats when its clocks go back (02:00 to 03:00 on 26 October 2025, first at
// +02:00 from 00:00Z, then at +01:00 from 01:00Z). Each list keeps its order and every
// record reads as its document does.
TEST_F(CloudStoreTest, PublishesEachDocumentAsItReadsInTheListsOrder)
{
    // Local times without an offset are read in Berlin time while this guard lives.
    const ScopedTimeZone berlin("Europe/Berlin");
    put(kPeople, "p01", person("eve"));
    put(kPeople, "p02", {{"firstName", text("Émile")}, {"lastName", text("Zola")}});
    put(kPeople, "p03", {});
    put(kPeople, "p04", person("Eve"));
    put(kPeople, "p05", {{"preferredName", text("  ")}, {"firstName", text("Zed")}});
    put(kPeople, "p06", {{"company", text("Acme")}, {"jobTitle", text("CEO")}});
    put(kPeople, "p07", {{"phones", array({map({{"value", text("+1 555 0100")}})})}});
    put(kPeople, "p08", person("Adam", true));
    put(kPeople, "p09", {{"firstName", text("adam")}, {"isDeleted", integer(1)}});
    put(kPeople, "p10", {{"firstName", text("Emile")}, {"emails", array({text("e@x.org")})}});
    put(kPeople, "p11", {{"firstName", integer(5)}, {"lastName", text("Bo")}});
    put(kPeople, "p12", {{"firstName", text("eve")}, {"isFavorite", boolean(true)}});

    const auto at = [](const QJsonObject& occurredAt) {
        return QJsonObject{{"occurredAt", occurredAt}};
    };
    put(kInteractions, "i01", at(text("2025-10-26T02:30:00")));
    put(kInteractions, "i02", at(text("2025-10-26T00:30:00.000Z")));
    put(kInteractions, "i03", at(text("2025-10-26T01:30:00Z")));
    put(kInteractions, "i04", at(text("2025-10-26T02:59:59.999")));
    put(kInteractions, "i05", at(text("2025-10-26T03:00:00")));
    put(kInteractions, "i06", {{"summary", text("undated")}, {"channel", text("inPerson")}});
    put(kInteractions, "i07", at(text("garbage")));
    put(kInteractions, "i08",
        {{"occurredAt", text("2030-01-01T00:00:00Z")}, {"isDeleted", boolean(true)}});
    put(kInteractions, "i09", at(timestamp("2025-10-26T01:00:00Z")));
    put(kInteractions, "i10", at(integer(1761440000)));
    put(kInteractions, "i11", at(text("2025-10-26T01:59:59")));
    put(kInteractions, "i12",
        {{"occurredAt", text("2025-03-30T02:30:00")},
         {"personId", text("p01")},
         {"summary", text("Met")},
         {"noteSchema", integer(2)},
         {"links", array({personLink("p01", {{"at", timestamp("2025-01-01T00:00:00Z")}})})},
         {"createdAt", text("")}});
    put(kInteractions, "i13", at(text("2025-10-26T02:30:00+01:00")));

    put(kCommitments, "c01", {{"status", text("done")}, {"dueAt", text("2025-10-26T02:30:00")}});
    put(kCommitments, "c02", {{"status", text("open")}, {"dueAt", text("2025-10-26T02:30:00")}});
    put(kCommitments, "c03", {{"status", text("open")}, {"dueAt", text("2025-10-26T01:30:00Z")}});
    put(kCommitments, "c04", {{"status", text("Done")}, {"dueAt", text("2025-10-26T00:30:00Z")}});
    put(kCommitments, "c05", {{"title", text("no due date")}});
    put(kCommitments, "c06",
        {{"status", text("done")}, {"completedAt", text("2025-10-27T09:00:00Z")}});
    put(kCommitments, "c07", {{"status", text("open")}, {"dueAt", text("not a date")}});
    put(kCommitments, "c08",
        {{"status", text("open")},
         {"dueAt", text("2020-01-01T00:00:00Z")},
         {"isDeleted", boolean(true)}});
    put(kCommitments, "c09", {{"status", text("done")}, {"dueAt", text("2025-10-26T02:59:59")}});
    put(kCommitments, "c10", {{"dueAt", text("2025-10-26T03:00:00")}, {"personId", text("p01")}});
    reload();

    // p08 is deleted and missing; p09's isDeleted is an integer, not a Boolean, so p09 stays.
    EXPECT_EQ(idsOf(store->people()), (QStringList{"p05", "p07", "p06", "p09", "p11", "p10", "p02",
                                                   "p01", "p04", "p12", "p03"}));
    // Local times in the repeated hour read as the first pass at +02:00. i05 at 03:00 is 02:00Z
    // and the newest. i13 ties with i03 at 01:30Z. i04 is 00:59:59.999Z, between i09 at 01:00Z and
    // i01 at 00:30Z. i01 ties with i02 and keeps id order. i06, i07 and i10 are undated.
    EXPECT_EQ(idsOf(store->interactions()),
              (QStringList{"i05", "i03", "i13", "i09", "i04", "i01", "i02", "i11", "i12", "i06",
                           "i07", "i10"}));
    // Open ones come first by due instant: c02 at 00:30Z ties with c04 ("Done" counts as open),
    // then c03 at 01:30Z and c10 at 02:00Z, then undated c05 and c07. Done ones follow: c01 at
    // 00:30Z, c09 at 00:59:59Z, and c06, which has only completedAt.
    EXPECT_EQ(idsOf(store->commitments()),
              (QStringList{"c02", "c04", "c03", "c10", "c05", "c07", "c01", "c09", "c06"}));

    // A separate client lists the documents again, so each record is compared with what its own
    // document reads as.
    FirestoreClient client(*auth, network, backend.baseUrl());
    expectAsListed(store->people(), runTask(client.listDocuments(kPeople)));
    expectAsListed(store->interactions(), runTask(client.listDocuments(kInteractions)));
    expectAsListed(store->commitments(), runTask(client.listDocuments(kCommitments)));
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
    // An empty id shows a dash, unlike an unknown one.
    EXPECT_EQ(store->personName(""), "—");
    EXPECT_EQ(store->personName("nobody"), "Unknown person");
    EXPECT_FALSE(store->personWithId(""));
    EXPECT_EQ(store->personWithId("P1")->preferredName, "Ada");
    // Both people are kept, including P2 with no fields.
    EXPECT_EQ(store->peopleById().keys().size(), 2);

    // Only exact ids match: N2's "p1" differs in case. The two undated entries keep listing order,
    // N3 before mac_CALL1.
    EXPECT_EQ(idsOf(store->interactionsForPerson("P1")), (QStringList{"N3", "mac_CALL1"}));
    // An empty id matches the interactions whose personId is empty.
    EXPECT_EQ(idsOf(store->interactionsForPerson("")), QStringList{"N1"});
    // Only lower-case "done" closes a commitment, so C2 with "Done" and C3 with no status are
    // open.
    EXPECT_EQ(idsOf(store->openCommitmentsForPerson("P1")), (QStringList{"C2", "C3"}));
    EXPECT_EQ(store->interactionForCall(CallRowBuilder().id("CALL1"))->id, "mac_CALL1");
    // Call ids are matched with case.
    EXPECT_FALSE(store->interactionForCall(CallRowBuilder().id("call1")));
}

} // namespace
} // namespace ringlore::test
