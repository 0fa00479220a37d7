#include "account/FirestoreClient.h"
#include "calls/PendingCall.h"
#include "emulator/EmulatorFixture.h"
#include "fakes/FirestoreValues.h"
#include "fakes/SyncEngineHarness.h"
#include "support/CallHistoryFixture.h"
#include "ui/signin/SignInForm.h"

#include <functional>

namespace ringlore::test {
namespace {

class SyncOnEmulator : public EmulatorFixture {
protected:
    void SetUp() override
    {
        EmulatorFixture::SetUp();
        if (IsSkipped())
            return;
        makeEngine();
    }

    // An engine whose clients reach the emulators as the app's do, through
    // FIREBASE_AUTH_EMULATOR_HOST and FIRESTORE_EMULATOR_HOST.
    void makeEngine()
    {
        SyncEngine::Environment env = h.environment();
        env.authEndpoints = AuthEndpoints::fromBuild();
        env.firestoreBase = FirestoreClient::defaultBaseUrl();
        h.engine.reset();
        h.engine = std::make_unique<SyncEngine>(std::move(env));
    }

    // An answered call of 65 s that ended a minute ago.
    FixtureRow call(qint64 pk, const QString& id)
    {
        FixtureRow r;
        r.pk = pk;
        r.uniqueID = id;
        r.address = "+1 (555) 010-4477";
        r.date = referenceSecondsFromDate(h.now.addSecs(-60));
        r.answered = 1;
        r.duration = 65;
        return r;
    }

    // A first cycle over one call, so that later calls count as new.
    void startWithOneCall()
    {
        writeCallHistory(h.home.callHistoryPath(), {call(1, "OLD")});
        sync();
        ASSERT_EQ(h.engine->status(), SyncStatus::idle());
    }

    void sync() { runTask(h.engine->syncNow()); }

    SyncEngineHarness h;
};

TEST_F(SyncOnEmulator, ANewCallIsUploadedMatchedToItsPerson)
{
    writeCallHistory(h.home.callHistoryPath(), {call(1, "OLD")});
    SignInForm form(SignInForm::servicesOf(*h.engine, nullptr), SignInWording::signInView);
    form.setEmail(account.email);
    form.setPassword("not-the-password");
    runTask(form.signInWithEmail());
    EXPECT_EQ(form.message(), "Wrong email or password.");
    EXPECT_EQ(h.engine->status(), SyncStatus::signedOut());

    form.setPassword(account.password);
    runTask(form.signInWithEmail()); // signs in and runs the first cycle
    EXPECT_FALSE(form.message());
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());

    const QJsonObject phone{{"value", text("555-010-4477")}};
    peer.write(account, "people",
               {{"P1",
                 {{"firstName", text("Ada")},
                  {"isDeleted", boolean(false)},
                  {"phones", array({map(phone)})}}}});
    appendCallHistory(h.home.callHistoryPath(), {call(2, "NEW")});
    sync();

    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(h.engine->pendingCount(), 0);
    const std::optional<QJsonObject> doc = peer.read(account, "interactions", "mac_NEW");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->size(), 18);
    EXPECT_EQ(doc->value("personId"), text("P1"));
    EXPECT_EQ(doc->value("callDirection"), text("incoming"));
    EXPECT_EQ(doc->value("callDurationSeconds"), integer(65));
    EXPECT_EQ(doc->value("phoneNumber"), text("+1 (555) 010-4477"));
}

// Sessions the server refuses: one that names another account's user id (as a mixed-up
// keyring item would), which the rules deny, and one whose ID token it cannot read. The
// emulator answers the latter with 400; production answers 401, shown as a refused upload.
TEST_F(SyncOnEmulator, RefusedUploadsShowTheServersReasonAndKeepTheCall)
{
    const EmulatorPeer::Account other = peer.signUp();
    const struct {
        const char* name;
        std::function<void(AuthTokens&)> spoil;
        QString statusStart;
    } cases[] = {
        {"another account's id", [&](AuthTokens& s) { s.localId = other.localId; },
         "Upload refused: "},
        {"unreadable ID token", [](AuthTokens& s) { s.idToken = "not-a-token"; },
         "Upload failed (HTTP 400): invalid jwt"},
    };
    storeSession(*h.secrets, sessionOf(account, h.now.addSecs(3000)));
    makeEngine();
    startWithOneCall();
    appendCallHistory(h.home.callHistoryPath(), {call(2, "NEW")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AuthTokens session = sessionOf(account, h.now.addSecs(3000));
        c.spoil(session);
        storeSession(*h.secrets, session);
        makeEngine(); // loads that session, the queue and the cursor
        sync();

        EXPECT_EQ(h.engine->status().kind(), SyncStatus::Kind::Error);
        EXPECT_TRUE(h.engine->status().errorText().startsWith(c.statusStart))
            << h.engine->status().errorText().toStdString();
        EXPECT_EQ(h.engine->pendingCount(), 1);
        EXPECT_TRUE(h.engine->auth().tokens());
    }
    EXPECT_FALSE(peer.read(account, "interactions", "mac_NEW"));
    EXPECT_FALSE(peer.read(other, "interactions", "mac_NEW"));
}

// The account was deleted from another device: once the ID token is due, its refresh is
// refused, the engine signs out and keeps the call for the next sign-in.
TEST_F(SyncOnEmulator, ARefusedSessionSignsOut)
{
    runTask(h.engine->auth().signIn(account.email, account.password));
    startWithOneCall();
    appendCallHistory(h.home.callHistoryPath(), {call(2, "NEW")});
    peer.deleteAccount(account);
    h.now = h.now.addSecs(3600);

    sync();

    EXPECT_EQ(h.engine->status(), SyncStatus::signedOut());
    EXPECT_FALSE(h.engine->auth().tokens());
    EXPECT_EQ(h.engine->pendingCount(), 1);
}

} // namespace
} // namespace ringlore::test
