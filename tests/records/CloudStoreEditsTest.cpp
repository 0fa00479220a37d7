/*
 * Drives the CloudStore edits against the fixture's fake backend and checks what each one writes.
 * That covers notes, follow-ups, marking a follow-up done and saving a call, along with the update
 * masks, the exists preconditions and the reload that follows a successful write. Faults are
 * scripted by request number to check that a failed write throws without reloading, what gets
 * logged, and how a document deleted on another device is told apart from other 404s. A
 * parameterised suite walks the saveCall branches over existing documents, note schemas and person
 * links.
 */
#include "CloudStoreFixture.h"
#include "account/Failure.h"
#include "support/CallRows.h"
#include "support/LogCapture.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

const QString kInteractions = QStringLiteral("interactions");
const QString kCommitments = QStringLiteral("commitments");
// The fixture's clock as the store writes it; every createdAt and updatedAt below is expected to
// equal this text.
const QString kNowText = QStringLiteral("2024-05-01T12:00:00.000Z");

// Sorted so that mask and body keys compare without depending on order.
QStringList sortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class CloudStoreEditsTest : public CloudStoreFixture {
protected:
    // The writes (PATCH requests) sent since the test's reload.
    std::vector<FakeRequest> writes() const
    {
        std::vector<FakeRequest> found;
        // Only PATCH requests count as writes; the listings of a reload are skipped.
        for (const FakeRequest& r : requestsFrom(0)) {
            if (r.method == "PATCH")
                found.push_back(r);
        }
        return found;
    }
};

// ---- notes and follow-ups ----

TEST_F(CloudStoreEditsTest, AddNoteWritesANewDocumentAndReloads)
{
    // The client picks the new document's id, so the last path segment must have an upper-case
    // UUID shape. The PATCH carries no mask and no exists precondition.
    runTask(store->addNote("P1", "Talked", "typed text", "video"));

    ASSERT_EQ(writes().size(), 1u);
    const FakeRequest write = writes()[0];
    const QString id = write.pathSegments.last();
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(id).hasMatch())
        << id.toStdString();
    EXPECT_TRUE(write.query.isEmpty()); // whole document, no precondition
    EXPECT_EQ(stored(kInteractions, id), (QJsonObject{{"personId", text("P1")},
                                                      {"occurredAt", text(kNowText)},
                                                      {"createdAt", text(kNowText)},
                                                      {"summary", text("Talked")},
                                                      {"sourceNote", text("typed text")},
                                                      {"channel", text("video")},
                                                      {"isDeleted", boolean(false)}}));
    // The store reloads after the write, so the new note is listed and loadedAt moves to the
    // fixture's now.
    ASSERT_EQ(store->interactions().size(), 1u);
    EXPECT_EQ(store->interactions()[0].id, id);
    EXPECT_EQ(store->loadedAt(), now);
}

TEST_F(CloudStoreEditsTest, AddFollowUpWritesDueAtOnlyWhenGiven)
{
    runTask(store->addFollowUp("P1", "Send the deck", std::nullopt, "mine"));
    // A local wall-clock time is written as dueAt text with no offset. With no due date the key is
    // left out, so the stored fields number seven against eight.
    const QDateTime due(QDate(2024, 5, 3), QTime(9, 30)); // local wall-clock time
    runTask(store->addFollowUp("P1", "Call back", due, "theirs"));

    ASSERT_EQ(writes().size(), 2u);
    const QJsonObject undated = stored(kCommitments, writes()[0].pathSegments.last());
    const QJsonObject dated = stored(kCommitments, writes()[1].pathSegments.last());
    EXPECT_EQ(undated, (QJsonObject{{"personId", text("P1")},
                                    {"title", text("Send the deck")},
                                    {"status", text("open")},
                                    {"direction", text("mine")},
                                    {"remindAtDueTime", boolean(false)},
                                    {"createdAt", text(kNowText)},
                                    {"isDeleted", boolean(false)}}));
    EXPECT_EQ(dated.size(), 8);
    EXPECT_EQ(dated.value("dueAt"), text("2024-05-03T09:30:00"));
    EXPECT_EQ(store->commitments().size(), 2u);
}

TEST_F(CloudStoreEditsTest, SetCommitmentDoneRewritesThreeFieldsUnderAMask)
{
    // title must survive because the update's mask names only three fields. Reopening writes
    // completedAt as null rather than removing the key.
    put(kCommitments, "C1",
        {{"title", text("Keep me")}, {"status", text("open")}, {"completedAt", text("old")}});
    runTask(store->reload());
    const CloudCommitment commitment = store->commitments().at(0);

    for (bool done : {true, false}) {
        runTask(store->setCommitmentDone(commitment, done));
        const FakeRequest write = writes().back();
        EXPECT_EQ(write.queryValues("updateMask.fieldPaths"),
                  (QStringList{"status", "updatedAt", "completedAt"}));
        // With exists=true the server refuses the write if the document is gone instead of
        // creating it.
        EXPECT_EQ(write.queryValue("currentDocument.exists"), "true");
        EXPECT_EQ(stored(kCommitments, "C1"),
                  (QJsonObject{{"title", text("Keep me")},
                               {"status", text(done ? "done" : "open")},
                               {"updatedAt", text(kNowText)},
                               {"completedAt", done ? text(kNowText) : null()}}));
        EXPECT_EQ(store->commitments().at(0).status, done ? "done" : "open");
    }
}

TEST_F(CloudStoreEditsTest, AFailedWriteThrowsAndDoesNotReload)
{
    put(kCommitments, "C1", {});
    runTask(store->reload());
    const auto commitments = store->commitments();
    const auto loadedAt = store->loadedAt();
    // Moving the clock means any reload would change loadedAt, which the checks at the end rule
    // out.
    now = now.addSecs(60);

    const int listings = listingCount();
    // Faults are scripted by request number, so the next request is the edit's own write.
    const int next = backend.requestCount() + 1;
    backend.scriptFault(next, FakeFault::answer(403, errorBody("nope")));
    const auto denied = failureOf<FirestoreError>(store->setCommitmentDone(commitments[0], true));
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->errorDescription(), "Access denied: nope");

    backend.scriptFault(next + 1, FakeFault::answer(500));
    EXPECT_TRUE(failureOf<FirestoreError>(store->addNote("P1", "x", "", "other")));
    backend.scriptFault(next + 2, FakeFault::answer(500));
    EXPECT_TRUE(failureOf<FirestoreError>(store->saveCall(CallRowBuilder().id("X"), "", "")));

    // No failed write triggers a listing, and the records and load time stay as they were. error()
    // stays empty because the failure reaches the caller as an exception.
    EXPECT_EQ(listingCount(), listings);
    EXPECT_EQ(store->commitments(), commitments);
    EXPECT_EQ(store->loadedAt(), loadedAt);
    EXPECT_FALSE(store->error());
}

TEST_F(CloudStoreEditsTest, FailedLoadsAndSavesLogTheKindAndStatusButNoRecordText)
{
    const QByteArray internal = R"({"error":{"code":500,"message":"x","status":"INTERNAL"}})";
    const QByteArray refused =
        R"({"error":{"code":403,"message":"no","status":"PERMISSION_DENIED"}})";
    const LogCapture log;
    // The fault repeats three times so every listing of the reload fails. The reload itself throws
    // nothing.
    backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(500, internal).repeated(3));
    runTask(store->reload());
    backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(403, refused));
    EXPECT_TRUE(failureOf<FirestoreError>(store->addNote("P1", "Owes me 40", "", "other")));
    backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(500, internal));
    EXPECT_TRUE(failureOf<FirestoreError>(
        store->addFollowUp("P1", "Return the keys", std::nullopt, "mine")));

    // Each line names the step, whether the server refused, the code and the Firestore status.
    // None carries the note or follow-up text.
    EXPECT_EQ(log.messages("ringlore.records"),
              (QStringList{"Loading the people failed: HTTP 500 (INTERNAL)",
                           "Saving to interactions failed: refused, HTTP 403 (PERMISSION_DENIED)",
                           "Saving to commitments failed: HTTP 500 (INTERNAL)"}));
}

TEST_F(CloudStoreEditsTest, AFailedClosingReloadIsNoFailureOfTheEdit)
{
    // Request 2 is the first listing of the reload that closes the edit. The edit still returns
    // normally, and the store reports the listing's error instead.
    backend.scriptFault(2, FakeFault::answer(500, errorBody("later")));
    runTask(store->addNote("P1", "x", "", "other")); // request 1 writes, 2-4 list
    EXPECT_EQ(store->error(), "HTTP 500: later");
}

// ---- saving a call ----

const QString kCallDoc = QStringLiteral("mac_CALL-1");

// One saveCall branch: whether a stored document exists, whether the store listed it, the person
// and summary passed in, and the mask and fields the write must produce.
struct SaveCallCase {
    const char* label;
    std::optional<QJsonObject> existing; // the stored document, if any
    bool shownInStore;                   // whether the store lists it before the save
    QString personId;
    QString summary;
    QStringList mask;        // of the update; empty when the save creates the document
    QJsonObject expectAfter; // fields of the stored document afterwards that must hold

    // Gives gtest a readable name for the case in failure output.
    friend void PrintTo(const SaveCallCase& c, std::ostream* os) { *os << c.label; }
};

class SaveCall : public CloudStoreEditsTest, public testing::WithParamInterface<SaveCallCase> {};

TEST_P(SaveCall, WritesTheBranchFieldsAndMask)
{
    const SaveCallCase& c = GetParam();
    if (c.existing && c.shownInStore)
        put(kInteractions, kCallDoc, *c.existing);
    runTask(store->reload());
    // A document put after the reload exists on the server but not in the store, so the save takes
    // the not-shown path.
    if (c.existing && !c.shownInStore)
        put(kInteractions, kCallDoc, *c.existing); // written after the store's listing
    const int first = backend.requestCount();

    runTask(store->saveCall(outgoingCall(), c.personId, c.summary));

    std::vector<FakeRequest> sent;
    for (const FakeRequest& r : requestsFrom(first)) {
        if (r.method == "PATCH")
            sent.push_back(r);
    }
    // When the store does not show the document, it first tries to create it with exists=false. If
    // the server already has one, a second PATCH updates it, hence one or two writes.
    const bool creates = !c.existing || !c.shownInStore;
    ASSERT_EQ(sent.size(), std::size_t(1 + (c.existing && !c.shownInStore))) << c.label;
    if (creates) {
        EXPECT_EQ(sent[0].queryValue("currentDocument.exists"), "false") << c.label;
        EXPECT_TRUE(sent[0].queryValues("updateMask.fieldPaths").isEmpty()) << c.label;
    }
    // An update's mask must list exactly the keys its body carries, under an exists=true
    // precondition.
    if (!c.mask.isEmpty()) {
        const FakeRequest& update = sent.back();
        EXPECT_EQ(sorted(update.queryValues("updateMask.fieldPaths")), sorted(c.mask)) << c.label;
        EXPECT_EQ(update.queryValue("currentDocument.exists"), "true") << c.label;
        EXPECT_EQ(sortedKeys(bodyFields(update)), sorted(c.mask)) << c.label;
    }
    const QJsonObject after = stored(kInteractions, kCallDoc);
    for (auto it = c.expectAfter.begin(); it != c.expectAfter.end(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << c.label << " " << it.key().toStdString();
    // The reload before the save already made three listings, so more than three shows the save
    // reloaded.
    EXPECT_GT(listingCount(), 3) << c.label; // reloaded
}

// A is active and B removed, and personId A agrees with the active link.
const QJsonObject kSchema2Links{
    {"noteSchema", integer(2)},
    {"personId", text("A")},
    {"links", array({personLink("A", {{"removedAt", null()}}),
                     personLink("B", {{"removedAt", text("2024-04-01T00:00:00.000Z")}})})}};

INSTANTIATE_TEST_SUITE_P(
    Branches, SaveCall,
    testing::Values(
        SaveCallCase{"new call document",
                     std::nullopt,
                     false,
                     "P",
                     "S",
                     {},
                     {{"personId", text("P")},
                      {"summary", text("S")},
                      {"createdAt", text(kNowText)},
                      {"updatedAt", text(kNowText)},
                      {"channel", text("phone")},
                      {"callDirection", text("outgoing")},
                      {"callSource", text("macSync")},
                      {"phoneNumber", text("+1 (415) 555-0100")},
                      {"callStartedAt", text("2024-05-01T11:00:00.000Z")},
                      {"callEndedAt", text("2024-05-01T11:01:05.000Z")},
                      {"occurredAt", text("2024-05-01T11:00:00.000Z")},
                      {"callDurationSeconds", integer(65)},
                      {"isDeleted", boolean(false)}}},
        SaveCallCase{"exists on the server, deleted: update only, stays deleted",
                     QJsonObject{{"isDeleted", boolean(true)}, {"summary", text("phone")}},
                     false,
                     "P",
                     "S",
                     {"personId", "summary", "updatedAt"},
                     {{"personId", text("P")},
                      {"summary", text("S")},
                      {"isDeleted", boolean(true)},
                      {"createdAt", QJsonValue::Undefined}}},
        SaveCallCase{"exists on the server, empty note keeps the phone's summary",
                     QJsonObject{{"summary", text("written on the phone")}},
                     false,
                     "P",
                     "",
                     {"personId", "updatedAt"},
                     {{"personId", text("P")}, {"summary", text("written on the phone")}}},
        SaveCallCase{"shown, schema 1, no person",
                     QJsonObject{{"noteSchema", integer(1)}, {"personId", text("A")}},
                     true,
                     "",
                     "S",
                     {"personId", "summary", "updatedAt"},
                     {{"personId", text("")}, {"summary", text("S")}}},
        SaveCallCase{"shown, schema stored as 2.0 counts as 0",
                     QJsonObject{{"noteSchema", real(2.0)}},
                     true,
                     "B",
                     "",
                     {"personId", "summary", "updatedAt"},
                     {{"personId", text("B")}, {"links", QJsonValue::Undefined}}},
        SaveCallCase{"schema 2, choose the removed B",
                     kSchema2Links,
                     true,
                     "B",
                     "S",
                     {"personId", "summary", "updatedAt", "links", "linkedPersonIds"},
                     {{"personId", text("B")},
                      {"links", array({personLink("B"), personLink("A", {{"removedAt", null()}})})},
                      {"linkedPersonIds", array({text("B"), text("A")})}}},
        SaveCallCase{
            "schema 2, choose a new C",
            kSchema2Links,
            true,
            "C",
            "S",
            {"personId", "summary", "updatedAt", "links", "linkedPersonIds"},
            {{"personId", text("C")},
             {"links", array({personLink("C"), personLink("A", {{"removedAt", null()}}),
                              personLink("B", {{"removedAt", text("2024-04-01T00:00:00.000Z")}})})},
             {"linkedPersonIds", array({text("C"), text("A")})}}},
        SaveCallCase{
            "schema 2 without links",
            QJsonObject{{"noteSchema", integer(3)}},
            true,
            "A",
            "S",
            {"personId", "summary", "updatedAt", "links", "linkedPersonIds"},
            {{"links", array({personLink("A")})}, {"linkedPersonIds", array({text("A")})}}},
        SaveCallCase{"schema 2 with links not all maps counts as none",
                     QJsonObject{{"noteSchema", integer(2)},
                                 {"links", array({personLink("B"), text("junk")})}},
                     true,
                     "A",
                     "S",
                     {"personId", "summary", "updatedAt", "links", "linkedPersonIds"},
                     {{"links", array({personLink("A")})}}},
        SaveCallCase{"schema 2, no person: summary and updatedAt only",
                     kSchema2Links,
                     true,
                     "",
                     "S",
                     {"summary", "updatedAt"},
                     {{"personId", text("A")}, {"links", kSchema2Links.value("links")}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(CloudStoreEditsTest, NewCallDocumentHasNineteenFields)
{
    // Counts every field of a freshly created call document, so an added or dropped key fails
    // here.
    runTask(store->saveCall(outgoingCall(), "P", "S"));
    EXPECT_EQ(stored(kInteractions, kCallDoc).size(), 19);
}

// The text the edit's failure shows the user; none when it succeeds.
std::optional<QString> failureText(QCoro::Task<void> edit)
{
    try {
        runTask(std::move(edit));
    } catch (...) {
        // describe turns the caught exception into the text shown to the user.
        return CloudStore::describe(std::current_exception());
    }
    return std::nullopt;
}

// The phone deleted the record while the store showed it: the edit writes nothing, says so
// in the editor's words, and the reload takes the record off its list.
TEST_F(CloudStoreEditsTest, AnEditOfARecordDeletedElsewhereWritesNothingAndReloads)
{
    put(kCommitments, "C1", {{"title", text("Call back")}, {"status", text("open")}});
    put(kInteractions, kCallDoc, {{"summary", text("from the phone")}});
    runTask(store->reload());
    ASSERT_EQ(store->commitments().size(), 1u);
    ASSERT_EQ(store->interactions().size(), 1u);
    const CloudCommitment commitment = store->commitments()[0];

    struct Case {
        QString collection;
        QString id;
        std::function<QCoro::Task<void>()> edit;
        QString text;
    };
    const Case cases[] = {
        {kCommitments, "C1", [&] { return store->setCommitmentDone(commitment, true); },
         "This follow-up was deleted on another device."},
        {kInteractions, kCallDoc, [&] { return store->saveCall(outgoingCall(), "P", "S"); },
         "This call was deleted on another device."},
    };
    for (const Case& c : cases) {
        // Removing the document after the reload leaves the store showing a record the server no
        // longer has.
        backend.removeDocument(user, c.collection, c.id);
        const int listings = listingCount();
        EXPECT_EQ(failureText(c.edit()), c.text);
        // The write carried exists=true, so the server refused it instead of creating a partial
        // document.
        EXPECT_EQ(writes().back().queryValue("currentDocument.exists"), "true");
        EXPECT_FALSE(backend.document(user, c.collection, c.id)) << "no fragment written";
        EXPECT_GT(listingCount(), listings) << "reloaded";
    }
    // After both reloads the store lists neither record. The refusal went to the caller, not into
    // error().
    EXPECT_TRUE(store->commitments().empty());
    EXPECT_TRUE(store->interactions().empty());
    EXPECT_FALSE(store->error());
}

// A 404 other than Firestore's NOT_FOUND (a proxy's page, the HTTP layer refusing the URL)
// says nothing of the document: the edit fails with it as with any HTTP error.
TEST_F(CloudStoreEditsTest, OnlyFirestoresNotFoundMeansDeletedElsewhere)
{
    put(kCommitments, "C1", {{"title", text("Call back")}, {"status", text("open")}});
    put(kInteractions, kCallDoc, {{"summary", text("from the phone")}});
    runTask(store->reload());
    const CloudCommitment commitment = store->commitments().at(0);
    const std::function<QCoro::Task<void>()> edits[] = {
        [&] { return store->setCommitmentDone(commitment, true); },
        [&] { return store->saveCall(outgoingCall(), "P", "S"); },
    };

    struct Case {
        QByteArray body;
        QString text;
    };
    // The first body is not JSON and yields unknown error, and the second has a JSON status other
    // than NOT_FOUND. The third carries NOT_FOUND only as its message text.
    const Case cases[] = {
        {"Not Found", "HTTP 404: unknown error"},
        {R"({"error":{"code":404,"message":"Method not found.","status":"UNIMPLEMENTED"}})",
         "HTTP 404: Method not found."},
        {errorBody("NOT_FOUND"), "HTTP 404: NOT_FOUND"}, // the word, but as no status
    };
    for (const Case& c : cases) {
        for (const auto& edit : edits) {
            const int listings = listingCount();
            backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(404, c.body));
            EXPECT_EQ(failureText(edit()), c.text) << c.body.toStdString();
            // None of these counts as a deletion, so the store does not reload and keeps both
            // records.
            EXPECT_EQ(listingCount(), listings) << "no reload: " << c.body.toStdString();
        }
    }
    EXPECT_EQ(store->commitments().size(), 1u);
    EXPECT_EQ(store->interactions().size(), 1u);
    EXPECT_FALSE(store->error());
}

// Values of link keys this program does not change go back with their stored kinds, those
// the store reads as text (timestamps, references, bytes) and geo points included.
TEST_F(CloudStoreEditsTest, LinkValuesKeepTheirKindsWhenRewritten)
{
    // One value of each kind a link may carry, including a timestamp with microseconds, a nested
    // map and a mixed array.
    const QJsonObject extra{
        {"weight", real(2.0)},
        {"order", integer(9007199254740993)},
        {"pinned", boolean(true)},
        {"addedAt", timestamp("2024-04-01T08:00:00.123456Z")},
        {"person", QJsonObject{{"referenceValue",
                                "projects/p/databases/(default)/documents/users/U1/people/A"}}},
        {"avatarHash", QJsonObject{{"bytesValue", "AAEC/w=="}}},
        {"place",
         QJsonObject{{"geoPointValue", QJsonObject{{"latitude", 52.5}, {"longitude", 13.4}}}}},
        {"meta", map({{"source", text("phone")},
                      {"rank", real(1.5)},
                      {"seenAt", timestamp("2024-04-02T09:00:00Z")}})},
        {"history", array({timestamp("2024-03-01T00:00:00Z"), text("manual")})}};
    // A stays active, while B and C are removed with the same extra values.
    QJsonObject active = extra;
    active.insert("removedAt", null());
    QJsonObject removed = extra;
    removed.insert("removedAt", timestamp("2024-04-03T10:00:00Z"));
    put(kInteractions, kCallDoc,
        {{"noteSchema", integer(2)},
         {"links",
          array({personLink("A", active), personLink("B", removed), personLink("C", removed)})}});
    runTask(store->reload());

    // Choosing B turns its removed link active again.
    runTask(store->saveCall(outgoingCall(), "B", "S"));

    // B is active again; C's stored removal date still counts as a removal.
    const QJsonObject after = stored(kInteractions, kCallDoc);
    // B moves to the front with removedAt dropped and every other value unchanged. A and C stay as
    // stored, in their order.
    EXPECT_EQ(after.value("links"),
              array({personLink("B", extra), personLink("A", active), personLink("C", removed)}));
    EXPECT_EQ(after.value("linkedPersonIds"), array({text("B"), text("A")}));
}

} // namespace
} // namespace ringlore::test
