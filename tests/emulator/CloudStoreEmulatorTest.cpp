/*
 * Tests CloudStore against the emulators, with the peer reading back as an administrator what the
 * store wrote. Documents are seeded with fields that other clients write, and every edit must keep
 * those fields. Each test signs in a fresh account in SetUp and builds a store whose clock is the
 * fixture's `now`. The expected updatedAt and completedAt texts are therefore storedDateText(now).
 * The last test loads a session that names another user id, so the rules deny it, and checks the
 * message the user sees.
 */
#include "account/Failure.h"
#include "account/FirestoreClient.h"
#include "emulator/EmulatorFixture.h"
#include "fakes/FirestoreValues.h"
#include "records/CloudStore.h"
#include "records/StoredDate.h"
#include "support/CallRows.h"

namespace ringlore::test {
namespace {

using Fields = EmulatorPeer::Fields;

const QString kInteractions = QStringLiteral("interactions");
const QString kCommitments = QStringLiteral("commitments");
// The document id the store gives the call from outgoingCall(), as the tests that save it read it
// back.
const QString kCallDoc = QStringLiteral("mac_CALL-1");

// Fields other clients write and this program never does: every edit must keep them.
const Fields kPhoneFields{
    {"transcript", text("written on the phone")},
    {"reviewedAt", timestamp("2024-04-01T08:00:00.123456Z")},
    {"attachments", array({map({{"kind", text("audio")}, {"size", integer(4096)}})})},
};

// Each phone field is inserted, replacing a field of the same name. For example, {"summary":
// "old"} gains transcript, reviewedAt and attachments, four fields in all.
Fields withPhoneFields(Fields fields)
{
    for (auto it = kPhoneFields.begin(); it != kPhoneFields.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

class CloudStoreOnEmulator : public AccountOnEmulator {
protected:
    void SetUp() override
    {
        AccountOnEmulator::SetUp();
        // The base SetUp skips when the emulators are not named; signing in then would fail, so
        // nothing more is set up.
        if (IsSkipped())
            return;
        auth = signedInAuth();
        store = makeStore();
    }

    std::unique_ptr<CloudStore> makeStore()
    {
        CloudStore::Environment env;
        env.client = std::make_unique<FirestoreClient>(*auth, network);
        // Captures this rather than the time, so the store reads the fixture's clock on every call
        // and sees any move a test makes.
        env.now = [this] { return now; };
        return std::make_unique<CloudStore>(*auth, std::move(env));
    }

    void put(const QString& collection, const QString& id, const Fields& fields)
    {
        // One whole document in one commit, written past the rules; an update without a mask
        // replaces any earlier document with that id.
        peer.write(account, collection, {{id, fields}});
    }

    Fields stored(const QString& collection, const QString& id)
    {
        // A missing document reads as no fields, so size checks give 0 instead of failing on an
        // empty optional.
        return peer.read(account, collection, id).value_or(Fields());
    }

    // The stored document holds each of the expected fields with its value.
    void expectFields(const QString& collection, const QString& id, const Fields& expected)
    {
        // Only the expected keys are compared, and extra stored fields are ignored. A missing key
        // reads as an undefined value and so fails.
        const Fields after = stored(collection, id);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    }

    QString nowText() const { return storedDateText(now); }

    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<CloudStore> store;
};

TEST_F(CloudStoreOnEmulator, NotesAndFollowUpsAreWrittenAndListedBack)
{
    runTask(store->addNote("P1", "Talked", "typed text", "video"));
    runTask(store->addFollowUp("P1", "Send the deck", std::nullopt, "mine"));

    ASSERT_EQ(store->interactions().size(), 1u);
    ASSERT_EQ(store->commitments().size(), 1u);
    EXPECT_EQ(store->interactions()[0].summary, "Talked");
    EXPECT_EQ(store->commitments()[0].title, "Send the deck");
    // Seven stored fields each; any change in what the store writes for a new note or follow-up
    // changes these counts.
    EXPECT_EQ(stored(kInteractions, store->interactions()[0].id).size(), 7);
    EXPECT_EQ(stored(kCommitments, store->commitments()[0].id).size(), 7);
    EXPECT_FALSE(store->error());
}

TEST_F(CloudStoreOnEmulator, MarkingAFollowUpDoneKeepsWhatOthersWrote)
{
    put(kCommitments, "C1",
        withPhoneFields({{"personId", text("P1")},
                         {"title", text("Send the deck")},
                         {"status", text("open")},
                         {"completedAt", null()}}));
    runTask(store->reload());
    ASSERT_EQ(store->commitments().size(), 1u);

    // Done and then reopened on the same document: the second pass checks that completedAt goes
    // back to null while the phone's fields survive both writes.
    for (bool done : {true, false}) {
        SCOPED_TRACE(done ? "done" : "open again");
        runTask(store->setCommitmentDone(store->commitments().at(0), done));
        // Whole-document equality: only status, updatedAt and completedAt may differ from what was
        // seeded.
        EXPECT_EQ(stored(kCommitments, "C1"),
                  withPhoneFields({{"personId", text("P1")},
                                   {"title", text("Send the deck")},
                                   {"status", text(done ? "done" : "open")},
                                   {"updatedAt", text(nowText())},
                                   {"completedAt", done ? text(nowText()) : null()}}));
        EXPECT_EQ(store->commitments().at(0).status, done ? "done" : "open");
    }
}

TEST_F(CloudStoreOnEmulator, SavingAShownCallUpdatesOnlyItsOwnFields)
{
    put(kInteractions, kCallDoc,
        withPhoneFields({{"noteSchema", integer(1)},
                         {"personId", text("A")},
                         {"summary", text("old")},
                         {"callDurationSeconds", integer(65)}}));
    runTask(store->reload());

    runTask(store->saveCall(outgoingCall(), "B", "new summary"));

    // personId and summary are replaced and updatedAt is added, while noteSchema, the duration and
    // the phone's fields stay as seeded.
    EXPECT_EQ(stored(kInteractions, kCallDoc),
              withPhoneFields({{"noteSchema", integer(1)},
                               {"personId", text("B")},
                               {"summary", text("new summary")},
                               {"updatedAt", text(nowText())},
                               {"callDurationSeconds", integer(65)}}));
}

// The links' values of every kind go back as the server holds them, and the server takes
// them: timestamps, references, bytes and geo points inside arrays of maps.
TEST_F(CloudStoreOnEmulator, SavingALinkedCallRewritesItsLinksWithTheirKinds)
{
    // A value of each kind rides along in both links. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold exactly, so a round trip through a double would change it.
    const QJsonObject extra{
        {"weight", real(2.5)},
        {"order", integer(9007199254740993)},
        {"addedAt", timestamp("2024-04-01T08:00:00.123456Z")},
        {"person",
         QJsonObject{{"referenceValue", EmulatorPeer::documentName(account, "people", "A")}}},
        {"avatarHash", QJsonObject{{"bytesValue", "AAEC/w=="}}},
        {"place",
         QJsonObject{{"geoPointValue", QJsonObject{{"latitude", 52.5}, {"longitude", 13.25}}}}},
        {"history", array({timestamp("2024-03-01T00:00:00Z"), text("manual")})}};
    QJsonObject active = extra;
    active.insert("removedAt", null());
    QJsonObject removed = extra;
    removed.insert("removedAt", timestamp("2024-04-03T10:00:00Z"));
    put(kInteractions, kCallDoc,
        withPhoneFields({{"noteSchema", integer(2)},
                         {"personId", text("A")},
                         {"links", array({personLink("A", active), personLink("B", removed)})}}));
    runTask(store->reload());

    runTask(store->saveCall(outgoingCall(), "B", "S"));

    // Re-linking B puts its link first without removedAt, keeping every other value. A's link
    // follows unchanged, and linkedPersonIds lists B then A.
    EXPECT_EQ(stored(kInteractions, kCallDoc),
              withPhoneFields({{"noteSchema", integer(2)},
                               {"personId", text("B")},
                               {"summary", text("S")},
                               {"updatedAt", text(nowText())},
                               {"links", array({personLink("B", extra), personLink("A", active)})},
                               {"linkedPersonIds", array({text("B"), text("A")})}}));
}

// The phone uploaded the call after the store listed: creating it is refused as existing,
// and the update that follows keeps the phone's note when none was typed.
TEST_F(CloudStoreOnEmulator, SavingACallThePhoneUploadedMeanwhileUpdatesIt)
{
    // The store lists before the phone's document exists, so saveCall takes the call as new and
    // tries to create it.
    runTask(store->reload());
    put(kInteractions, kCallDoc,
        withPhoneFields({{"summary", text("written on the phone")}, {"personId", text("A")}}));

    runTask(store->saveCall(outgoingCall(), "B", ""));

    // With an empty summary typed, the phone's summary stays; only personId changes and updatedAt
    // is added.
    EXPECT_EQ(stored(kInteractions, kCallDoc),
              withPhoneFields({{"summary", text("written on the phone")},
                               {"personId", text("B")},
                               {"updatedAt", text(nowText())}}));
}

TEST_F(CloudStoreOnEmulator, SavingANewCallCreatesItsDocument)
{
    runTask(store->saveCall(outgoingCall(), "P", "S"));

    // Nineteen fields in a newly created call document; only some of them are checked by value
    // below.
    EXPECT_EQ(stored(kInteractions, kCallDoc).size(), 19);
    expectFields(kInteractions, kCallDoc,
                 {{"personId", text("P")},
                  {"summary", text("S")},
                  {"callDirection", text("outgoing")},
                  {"callStartedAt", text("2024-05-01T11:00:00.000Z")},
                  {"callDurationSeconds", integer(65)},
                  {"updatedAt", text(nowText())}});
    ASSERT_EQ(store->interactions().size(), 1u);
}

TEST_F(CloudStoreOnEmulator, ARulesDenialReachesTheUser)
{
    // The account's tokens in a session that names another account, as a mixed-up keyring
    // item would: the rules refuse every request made with it.
    AuthTokens session = sessionOf(account, now.addSecs(3000));
    // The tokens still belong to `account`, but the session names a second, freshly signed-up
    // user, whose paths the rules refuse to `account`.
    session.localId = peer.signUp().localId;
    storeSession(secrets, session);
    auth = makeAuth(); // loads that session
    store = makeStore();

    runTask(store->reload());
    ASSERT_TRUE(store->error());
    // reload reports the denial through error() instead of failing the task.
    EXPECT_TRUE(store->error()->startsWith("Access denied: ")) << store->error()->toStdString();

    const auto refused = failureOf<FirestoreError>(store->addNote("P1", "x", "", "other"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), FirestoreError::Kind::Denied);
    // describe gives the same prefix for the exception itself as the store showed for its failed
    // reload.
    EXPECT_TRUE(
        CloudStore::describe(std::make_exception_ptr(*refused)).startsWith("Access denied: "));
}

} // namespace
} // namespace ringlore::test
