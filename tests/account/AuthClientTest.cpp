/*
 * Exercises AuthClient against the fixture's fake backend, clock `now`, secrets store and
 * settings: password and provider sign-in, how the answered lifetime becomes `expiresAt`, refresh
 * through validIdToken, sign-out, keyring persistence and what failures log. Each test builds a
 * client with makeClient after seeding the backend or keyring, because the client reads the stored
 * session when it is built. Faults are scripted by request number, usually `requestCount() + 1`
 * for the next request, before the call that should meet them. Tasks are driven with runTask, and
 * failureOf turns an expected AuthError into a value.
 */
#include "AccountFixture.h"
#include "Failure.h"
#include "account/AuthError.h"
#include "platform/LibsecretStore.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// A body that is not a JSON object parses to an empty object, so the member checks then fail
// instead of crashing.
QJsonObject bodyOf(const FakeRequest& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// The password is also searched for in error texts and logs, so it must not occur in any other
// string the tests produce.
const QString email = QStringLiteral("ada@example.com");
const QString password = QStringLiteral("correct horse");

} // namespace

class AuthClientTest : public AccountFixture {};

TEST_F(AuthClientTest, PasswordSignInStoresTheSessionEverywhere)
{
    backend.addAccount(email, password, QStringLiteral("U1"));
    auto client = makeClient();
    int changed = 0;
    // Counts tokensChanged emissions; a sign-in must emit exactly once.
    QObject::connect(client.get(), &AuthClient::tokensChanged, [&] { ++changed; });

    runTask(client->signIn(email, password));

    ASSERT_TRUE(client->tokens());
    EXPECT_EQ(client->tokens()->localId, QStringLiteral("U1"));
    // The fake's default lifetime appears to be 3600 seconds; the client keeps a minute in hand:
    // 3600 − 60 = 3540.
    EXPECT_EQ(client->tokens()->expiresAt, now.addSecs(3540));
    // The keyring copy must equal the in-memory session, so a restart would resume it.
    EXPECT_EQ(storedTokens(), client->tokens());
    EXPECT_EQ(settings.stringValue(QStringLiteral("accountEmail")), email);
    EXPECT_EQ(changed, 1);

    ASSERT_EQ(backend.requestCount(), 1);
    const FakeRequest& r = backend.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/v1/accounts:signInWithPassword?key=fake-api-key");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    // Sign-in is unauthenticated: no bearer header may go out with the credentials.
    EXPECT_FALSE(r.headers.contains("authorization"));
    const QJsonObject body = bodyOf(r);
    EXPECT_EQ(body.value(QLatin1String("email")).toString(), email);
    EXPECT_EQ(body.value(QLatin1String("password")).toString(), password);
    EXPECT_EQ(body.value(QLatin1String("returnSecureToken")), QJsonValue(true));
}

// The lifetime is the answer's expiresIn minus 60 s, floored at 60 s: "90" gives 30 → 60, "121"
// gives 61, "+120" parses to 120 and gives exactly 60, and "-5" and the smallest 64-bit value both
// land on the floor. Text that does not parse ("", "1h", a 20-digit number) counts as 3600, giving
// 3540.
TEST_F(AuthClientTest, SignInLifetimeKeepsAMinuteOfMarginButAtLeastOne)
{
    struct Case {
        const char* expiresIn;
        qint64 expectedSeconds;
    };
    const Case cases[] = {{"3600", 3540},
                          {"90", 60},
                          {"-5", 60},
                          {"", 3540},
                          {"1h", 3540},
                          {"+120", 60},
                          {"121", 61},
                          {"99999999999999999999", 3540},
                          {"-9223372036854775808", 60}};
    // No localId is given, so the fake chooses it; only expiry is checked here.
    backend.addAccount(email, password);
    for (const Case& c : cases) {
        backend.setTokenLifetime(QString::fromLatin1(c.expiresIn));
        // A fresh client per case, so each case's sign-in is judged alone.
        auto client = makeClient();
        runTask(client->signIn(email, password));
        ASSERT_TRUE(client->tokens());
        EXPECT_EQ(client->tokens()->expiresAt, now.addSecs(c.expectedSeconds)) << c.expiresIn;
    }
}

// Every failing answer must leave the in-memory session, the keyring item and the stored email
// exactly as they were. The table shows the mapping: a known code in upper case means
// invalidCredentials whatever the status (even 500), while a code with trailing prose or in lower
// case is a server error carrying the raw text. A 400 or 401 with no readable code is
// invalidCredentials, other statuses become "HTTP n", and a 200 without a string expiresIn, or one
// that is not JSON, is "unknown error".
TEST_F(AuthClientTest, FailedSignInKeepsTheOldSession)
{
    struct Case {
        int status;
        QByteArray body;
        std::optional<AuthError> expected;
    };
    const std::vector<Case> cases = {
        {400, errorBody("INVALID_LOGIN_CREDENTIALS"), AuthError::invalidCredentials()},
        {400, errorBody("INVALID_PASSWORD"), AuthError::invalidCredentials()},
        {400, errorBody("EMAIL_NOT_FOUND"), AuthError::invalidCredentials()},
        {400, errorBody("USER_DISABLED"), AuthError::invalidCredentials()},
        {400, errorBody("TOKEN_EXPIRED"), AuthError::invalidCredentials()},
        {400, errorBody("INVALID_REFRESH_TOKEN"), AuthError::invalidCredentials()},
        {400, errorBody("USER_NOT_FOUND"), AuthError::invalidCredentials()},
        {500, errorBody("INVALID_ID_TOKEN"), AuthError::invalidCredentials()},
        {400, errorBody("INVALID_PASSWORD : try again"),
         AuthError::server(QStringLiteral("INVALID_PASSWORD : try again"))},
        {400, errorBody("invalid_password"), AuthError::server(QStringLiteral("invalid_password"))},
        {400, "", AuthError::invalidCredentials()},
        {401, "<html>nope</html>", AuthError::invalidCredentials()},
        {400, R"({"error":"flat"})", AuthError::invalidCredentials()},
        {403, "", AuthError::server(QStringLiteral("HTTP 403"))},
        {503, "{}", AuthError::server(QStringLiteral("HTTP 503"))},
        {200, "not json", AuthError::server(QStringLiteral("unknown error"))},
        {200, R"({"idToken":"i","refreshToken":"r","localId":"l"})",
         AuthError::server(QStringLiteral("unknown error"))},
        {200, R"({"idToken":"i","refreshToken":"r","localId":"l","expiresIn":3600})",
         AuthError::server(QStringLiteral("unknown error"))},
        {200, errorBody("QUOTA_EXCEEDED"), AuthError::server(QStringLiteral("QUOTA_EXCEEDED"))},
    };
    // An old session, still valid for 600 s, and an old email serve as markers that a failed
    // sign-in must not overwrite.
    storeSession(QStringLiteral("OLD"), now.addSecs(600));
    settings.setValue(QStringLiteral("accountEmail"), QStringLiteral("old@example.com"));
    auto client = makeClient();
    const std::optional<AuthTokens> before = client->tokens();
    ASSERT_TRUE(before);
    for (const Case& c : cases) {
        // Scripts the answer for the very next request, so each case meets its own fault.
        backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(c.status, c.body));
        const auto error = failureOf<AuthError>(client->signIn(email, password));
        EXPECT_EQ(error, c.expected) << c.status << " " << c.body.constData();
        // Even when the service echoes input, the exception text must not contain the password.
        if (error) {
            EXPECT_FALSE(QString::fromUtf8(error->what()).contains(password));
        }
        EXPECT_EQ(client->tokens(), before);
        EXPECT_EQ(storedTokens(), before);
        EXPECT_EQ(settings.stringValue(QStringLiteral("accountEmail")),
                  QStringLiteral("old@example.com"));
    }
}

// Every failure writes one line to the "ringlore.account" category naming the status and, when
// present, only the code before " : ". Nothing captured in any category may contain the email,
// password or tokens.
TEST_F(AuthClientTest, FailedSignInsAndRefreshesLogStatusAndCodeButNoCredentials)
{
    struct Case {
        FakeFault fault;
        QString logged; // how the line starts
    };
    const std::vector<Case> signIns = {
        {FakeFault::answer(400, errorBody("INVALID_PASSWORD")),
         "Sign-in failed: HTTP 400 (INVALID_PASSWORD)"},
        {FakeFault::answer(400, errorBody("TOO_MANY_ATTEMPTS_TRY_LATER : ada@example.com "
                                          "is locked")),
         "Sign-in failed: HTTP 400 (TOO_MANY_ATTEMPTS_TRY_LATER)"},
        {FakeFault::answer(503, "<html>down</html>"), "Sign-in failed: HTTP 503"},
        {FakeFault::answer(200, "{}"), "Sign-in failed: the answer holds no session"},
        {FakeFault::dropped().repeated(2), "Sign-in failed: network: "},
    };
    // The session expires at `now`, so validIdToken below must refresh and so meets the scripted
    // refresh fault.
    const FakeBackend::Session session = storeSession(QStringLiteral("U1"), now);
    auto client = makeClient();
    const LogCapture log;
    for (const Case& c : signIns) {
        backend.scriptFault(backend.requestCount() + 1, c.fault);
        EXPECT_TRUE(failureOf<AuthError>(client->signIn(email, password)));
    }
    backend.scriptFault(backend.requestCount() + 1,
                        FakeFault::answer(400, errorBody("INVALID_REFRESH_TOKEN")));
    // The refresh failure must also be logged, as the last line.
    EXPECT_TRUE(failureOf<AuthError>(client->validIdToken()));

    const QStringList logged = log.messages("ringlore.account");
    // Exactly one line per failed call: no duplicates for the resent dropped request.
    ASSERT_EQ(logged.size(), qsizetype(signIns.size() + 1));
    for (std::size_t i = 0; i < signIns.size(); ++i)
        EXPECT_TRUE(logged[qsizetype(i)].startsWith(signIns[i].logged)) << qPrintable(logged[i]);
    EXPECT_EQ(logged.last(), "Token refresh failed: HTTP 400 (INVALID_REFRESH_TOKEN)");
    // Checks every captured line, not only the account category, for credentials and the service's
    // own prose.
    for (const QString& line : log.lines()) {
        for (const QString& secret : {email, password, session.idToken, session.refreshToken})
            EXPECT_FALSE(line.contains(secret)) << qPrintable(line);
        EXPECT_FALSE(line.contains("locked")) << "never the service's prose";
    }
}

// Both a dropped connection and a refused one must surface as Network errors whose texts leave out
// the API key and the password.
TEST_F(AuthClientTest, TransportFailuresAreNetworkErrorsWithoutTheKey)
{
    // A distinctive key, so any leak into an error text is easy to find.
    backend.setApiKey(QStringLiteral("SECRET-api-key-123"));
    auto client = makeClient();
    // Qt resends a request once when its connection drops: both attempts are dropped.
    backend.scriptFault(1, FakeFault::dropped().repeated(2));
    const auto dropped = failureOf<AuthError>(client->signIn(email, password));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->kind(), AuthError::Kind::Network);
    EXPECT_FALSE(dropped->message().isEmpty());

    // Listening and then closing reserves a local port that nothing answers, so connecting is
    // refused rather than timing out.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(port));
    // Both service URLs point at the closed port; no clock is passed here.
    AuthClient unreachable(network, secrets, settings,
                           {nowhere, nowhere, QStringLiteral("SECRET-api-key-123")});
    const auto refused = failureOf<AuthError>(unreachable.signIn(email, password));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), AuthError::Kind::Network);

    for (const auto& error : {*dropped, *refused}) {
        EXPECT_FALSE(error.message().contains(QLatin1String("SECRET-api-key"))) << error.what();
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QLatin1String("SECRET-api-key")));
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(password));
    }
    // The failed sign-in left the client signed out.
    EXPECT_FALSE(client->tokens());
}

// Provider sign-ins post to signInWithIdp with a form-encoded postBody. Apple adds the nonce,
// Google sends none. The stored email is the one given, empty when an empty string is given, and a
// provider label ("Apple ID", "Google") when none is given.
TEST_F(AuthClientTest, ProviderSignInsSendTheFormAndNameTheAccount)
{
    backend.addIdpToken(QStringLiteral("apple.com"), QStringLiteral("apple-token"),
                        QStringLiteral("UA"));
    backend.addIdpToken(QStringLiteral("google.com"), QStringLiteral("google-token"),
                        QStringLiteral("UG"));
    auto client = makeClient();
    const auto accountEmail = [&] { return settings.stringValue(QStringLiteral("accountEmail")); };

    // The nonce's '-', '.' and '_' must pass through the form unescaped, as the postBody check
    // shows.
    runTask(client->signInWithApple(QStringLiteral("apple-token"), std::nullopt,
                                    QStringLiteral("n0nce-._")));
    EXPECT_EQ(client->tokens()->localId, QStringLiteral("UA"));
    EXPECT_EQ(accountEmail(), QStringLiteral("Apple ID"));
    const QJsonObject apple = bodyOf(backend.requests().back());
    EXPECT_EQ(backend.requests().back().target, "/v1/accounts:signInWithIdp?key=fake-api-key");
    EXPECT_EQ(apple.value(QLatin1String("requestUri")).toString(),
              QStringLiteral("http://localhost"));
    EXPECT_EQ(apple.value(QLatin1String("postBody")).toString(),
              QStringLiteral("id_token=apple-token&providerId=apple.com&nonce=n0nce-._"));
    EXPECT_EQ(apple.value(QLatin1String("returnSecureToken")), QJsonValue(true));
    EXPECT_EQ(storedTokens(), client->tokens());

    runTask(client->signInWithGoogle(QStringLiteral("google-token"), std::nullopt));
    EXPECT_EQ(client->tokens()->localId, QStringLiteral("UG"));
    EXPECT_EQ(accountEmail(), QStringLiteral("Google"));
    EXPECT_EQ(bodyOf(backend.requests().back()).value(QLatin1String("postBody")).toString(),
              QStringLiteral("id_token=google-token&providerId=google.com"));

    runTask(
        client->signInWithGoogle(QStringLiteral("google-token"), QStringLiteral("g@example.com")));
    EXPECT_EQ(accountEmail(), QStringLiteral("g@example.com"));
    // An empty QString, unlike std::nullopt, clears the account email rather than naming the
    // provider.
    runTask(client->signInWithApple(QStringLiteral("apple-token"), QString(), QStringLiteral("n")));
    EXPECT_EQ(accountEmail(), QString());

    // The fake knows no "forged" token. The failure is a Server error, and the session from the
    // last success (Apple, UA) and the empty email stay.
    const auto refused = failureOf<AuthError>(
        client->signInWithGoogle(QStringLiteral("forged"), QStringLiteral("x@example.com")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), AuthError::Kind::Server);
    EXPECT_EQ(client->tokens()->localId, QStringLiteral("UA"));
    EXPECT_EQ(accountEmail(), QString());
}

// The fake accepts only the registered token, so '+', '&', '=' and '/' must be escaped in postBody
// and decode back unchanged.
TEST_F(AuthClientTest, ProviderTokensWithFormCharactersStayIntact)
{
    backend.addIdpToken(QStringLiteral("google.com"), QStringLiteral("a+b&c=d/e"),
                        QStringLiteral("UG"));
    auto client = makeClient();
    runTask(client->signInWithGoogle(QStringLiteral("a+b&c=d/e"), std::nullopt));
    EXPECT_EQ(client->tokens()->localId, QStringLiteral("UG"));
}

// A token counts as stale from the instant `now` equals expiresAt. One second before, the cached
// token is returned without a request; at that instant, validIdToken posts the refresh token as
// JSON and stores the new idToken with expiry now + 3540 while keeping the old refresh token.
TEST_F(AuthClientTest, ValidIdTokenRefreshesFromTheExpiryInstantOn)
{
    const FakeBackend::Session s = storeSession(QStringLiteral("U1"), now.addSecs(1));
    auto client = makeClient();
    int changed = 0;
    QObject::connect(client.get(), &AuthClient::tokensChanged, [&] { ++changed; });

    // Expiry is now + 1, so the token is still fresh and the cached value comes back.
    EXPECT_EQ(runTask(client->validIdToken()), s.idToken); // one second before: no request
    EXPECT_EQ(backend.requestCount(), 0);

    now = now.addSecs(1); // exactly at expiresAt
    const QString fresh = runTask(client->validIdToken());
    EXPECT_NE(fresh, s.idToken);
    ASSERT_EQ(backend.requestCount(), 1);
    const FakeRequest& r = backend.requests()[0];
    EXPECT_EQ(r.target, "/v1/token?key=fake-api-key");
    EXPECT_EQ(r.headers.value("content-type"), "application/json");
    EXPECT_EQ(bodyOf(r),
              (QJsonObject{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                           {QStringLiteral("refresh_token"), s.refreshToken}}));

    const AuthTokens expected{fresh, s.refreshToken, QStringLiteral("U1"), now.addSecs(3540)};
    EXPECT_EQ(client->tokens(), expected); // the answer's rotated refresh token is not taken
    EXPECT_EQ(storedTokens(), expected);
    EXPECT_EQ(changed, 1);
    // The refreshed token is fresh again, so no second request goes out.
    EXPECT_EQ(runTask(client->validIdToken()), fresh);
    EXPECT_EQ(backend.requestCount(), 1);
}

// Unlike sign-in, refresh subtracts the 60 s margin with no floor: "90" gives 30 and "30" gives
// −30, an expiry already past. Unparsable text still means 3600, giving 3540.
TEST_F(AuthClientTest, RefreshLifetimeHasNoFloor)
{
    struct Case {
        const char* expiresIn;
        qint64 expectedSeconds;
    };
    const Case cases[] = {{"3600", 3540}, {"90", 30}, {"30", -30}, {"", 3540}, {"x", 3540}};
    for (const Case& c : cases) {
        storeSession(QStringLiteral("U1"), now);
        auto client = makeClient();
        // The lifetime is set after the client is built; only the refresh answer reads it.
        backend.setTokenLifetime(QString::fromLatin1(c.expiresIn));
        runTask(client->validIdToken());
        EXPECT_EQ(client->tokens()->expiresAt, now.addSecs(c.expectedSeconds)) << c.expiresIn;
    }
    // A token stale at once is refreshed again on the next ask.
    backend.setTokenLifetime(QStringLiteral("30"));
    storeSession(QStringLiteral("U1"), now);
    auto client = makeClient();
    const int before = backend.requestCount();
    const QString first = runTask(client->validIdToken());
    const QString second = runTask(client->validIdToken());
    EXPECT_NE(first, second);
    EXPECT_EQ(backend.requestCount(), before + 2);
}

// A rejected refresh token, a server error, a 200 body the client does not take, and a dropped
// connection each map to their own kind, and none of them touch the stored session.
TEST_F(AuthClientTest, FailedRefreshChangesNothing)
{
    struct Case {
        FakeFault fault;
        AuthError::Kind expected;
    };
    const std::vector<Case> cases = {
        {FakeFault::answer(400, errorBody("INVALID_REFRESH_TOKEN")),
         AuthError::Kind::InvalidCredentials},
        {FakeFault::answer(500, ""), AuthError::Kind::Server},
        {FakeFault::answer(200, R"({"access_token":"a","expires_in":"3600","id_token":"i"})"),
         AuthError::Kind::Server},
        {FakeFault::dropped().repeated(2), AuthError::Kind::Network},
    };
    storeSession(QStringLiteral("U1"), now);
    auto client = makeClient();
    const std::optional<AuthTokens> before = client->tokens();
    for (const Case& c : cases) {
        backend.scriptFault(backend.requestCount() + 1, c.fault);
        const auto error = failureOf<AuthError>(client->validIdToken());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.expected) << error->what();
        EXPECT_EQ(client->tokens(), before);
        EXPECT_EQ(storedTokens(), before);
    }
}

TEST_F(AuthClientTest, SignedOutHasNoTokenAndSendsNothing)
{
    auto client = makeClient();
    // With no session the client answers invalidCredentials at once, without asking the backend.
    EXPECT_EQ(failureOf<AuthError>(client->validIdToken()), AuthError::invalidCredentials());
    EXPECT_EQ(backend.requestCount(), 0);
}

// While one refresh is in flight, later callers join it instead of sending their own. held() keeps
// the answer back until releaseHeld, and waitUntil confirms that the single request has reached
// the fake before any task is awaited.
TEST_F(AuthClientTest, CallersFindingTheTokenStaleShareOneRefresh)
{
    storeSession(QStringLiteral("U1"), now);
    auto client = makeClient();
    backend.scriptFault(1, FakeFault::held());
    auto a = client->validIdToken();
    auto b = client->validIdToken();
    auto c = client->validIdToken();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    backend.releaseHeld();
    const QString ta = runTask(std::move(a));
    EXPECT_EQ(runTask(std::move(b)), ta);
    EXPECT_EQ(runTask(std::move(c)), ta);
    EXPECT_EQ(backend.requestCount(), 1);
    EXPECT_EQ(client->tokens()->idToken, ta);
}

// The held answer is an error, and both waiting callers must receive the same invalidCredentials
// from one request.
TEST_F(AuthClientTest, SharedRefreshFailureReachesEveryCaller)
{
    storeSession(QStringLiteral("U1"), now);
    auto client = makeClient();
    backend.scriptFault(1, FakeFault::answer(400, errorBody("TOKEN_EXPIRED")).holding());
    auto a = client->validIdToken();
    auto b = client->validIdToken();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    backend.releaseHeld();
    EXPECT_EQ(failureOf<AuthError>(std::move(a)), AuthError::invalidCredentials());
    EXPECT_EQ(failureOf<AuthError>(std::move(b)), AuthError::invalidCredentials());
    EXPECT_EQ(backend.requestCount(), 1);
}

// A sign-out during a pending refresh wins: the late answer is discarded, the waiter gets
// invalidCredentials, and the keyring stays empty.
TEST_F(AuthClientTest, RefreshFinishingAfterSignOutIsDropped)
{
    storeSession(QStringLiteral("U1"), now);
    auto client = makeClient();
    backend.scriptFault(1, FakeFault::held());
    auto pending = client->validIdToken();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));

    client->signOut();
    backend.releaseHeld();

    EXPECT_EQ(failureOf<AuthError>(std::move(pending)), AuthError::invalidCredentials());
    EXPECT_FALSE(client->tokens());
    EXPECT_FALSE(secrets.peek(AuthClient::keyringService, AuthClient::keyringAccount));
}

// Only the first request is held, so the sign-in (request 2) completes while the refresh of U1
// waits. The late refresh must not overwrite U2's session in memory or in the keyring.
TEST_F(AuthClientTest, RefreshFinishingAfterAnotherSignInIsDropped)
{
    backend.addAccount(email, password, QStringLiteral("U2"));
    storeSession(QStringLiteral("U1"), now);
    auto client = makeClient();
    backend.scriptFault(1, FakeFault::held());
    auto pending = client->validIdToken();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));

    runTask(client->signIn(email, password));
    const std::optional<AuthTokens> signedIn = client->tokens();
    backend.releaseHeld();

    // The caller gets the current account's token, which is still fresh.
    EXPECT_EQ(runTask(std::move(pending)), signedIn->idToken);
    EXPECT_EQ(client->tokens(), signedIn);
    EXPECT_EQ(storedTokens(), signedIn);
    EXPECT_EQ(client->tokens()->localId, QStringLiteral("U2"));
}

// Sign-out clears the memory, keyring and email setting, emits once, and sends nothing to the
// backend.
TEST_F(AuthClientTest, SignOutClearsTokensKeyringAndEmail)
{
    storeSession(QStringLiteral("U1"), now.addSecs(100));
    settings.setValue(QStringLiteral("accountEmail"), email);
    auto client = makeClient();
    int changed = 0;
    QObject::connect(client.get(), &AuthClient::tokensChanged, [&] { ++changed; });
    client->signOut();
    EXPECT_FALSE(client->tokens());
    EXPECT_FALSE(secrets.peek(AuthClient::keyringService, AuthClient::keyringAccount));
    EXPECT_FALSE(settings.contains(QStringLiteral("accountEmail")));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(backend.requestCount(), 0);

    // Signed out already: an item that did not load is still deleted.
    secrets.store(AuthClient::keyringService, AuthClient::keyringAccount, "garbage");
    settings.setValue(QStringLiteral("accountEmail"), email);
    auto fresh = makeClient();
    EXPECT_FALSE(fresh->tokens());
    fresh->signOut();
    EXPECT_FALSE(secrets.peek(AuthClient::keyringService, AuthClient::keyringAccount));
    EXPECT_FALSE(settings.contains(QStringLiteral("accountEmail")));
}

// With the store unavailable, reads give signed out and writes and deletes fail without failing
// the call. Once the store is back, the original U1 item is there, proving that neither the
// sign-in nor the sign-out reached it.
TEST_F(AuthClientTest, KeyringTroubleNeverFailsTheSession)
{
    storeSession(QStringLiteral("U1"), now.addSecs(100));
    secrets.setAvailable(false);
    EXPECT_FALSE(makeClient()->tokens()); // a locked keyring reads as signed out

    backend.addAccount(email, password, QStringLiteral("U2"));
    auto client = makeClient();
    runTask(client->signIn(email, password));
    EXPECT_EQ(client->tokens()->localId, QStringLiteral("U2")); // the write failed, quietly
    client->signOut();
    EXPECT_FALSE(client->tokens());

    secrets.setAvailable(true);
    EXPECT_EQ(storedTokens()->localId, QStringLiteral("U1")); // untouched throughout
}

TEST_F(AuthClientTest, UndecodableItemReadsAsSignedOutAndStays)
{
    // The idToken has the wrong type, so decoding fails.
    secrets.store(AuthClient::keyringService, AuthClient::keyringAccount, "{\"idToken\":1}");
    EXPECT_FALSE(makeClient()->tokens());
    // A failed load leaves the item in place; only signOut deletes.
    EXPECT_EQ(secrets.peek(AuthClient::keyringService, AuthClient::keyringAccount),
              QByteArray("{\"idToken\":1}"));
}

// FIREBASE_AUTH_EMULATOR_HOST is read when AuthEndpoints::fromBuild runs, and it is unset right
// after so other tests see the build defaults. Under the emulator, each service's host name
// becomes the first path segment.
TEST_F(AuthClientTest, EmulatorVariableRoutesBothServices)
{
    backend.addAccount(email, password, QStringLiteral("U1"));
    qputenv("FIREBASE_AUTH_EMULATOR_HOST",
            QStringLiteral("127.0.0.1:%1").arg(backend.port()).toUtf8());
    AuthEndpoints endpoints = AuthEndpoints::fromBuild();
    qunsetenv("FIREBASE_AUTH_EMULATOR_HOST");
    // The key is replaced with the fake's, so its key check passes.
    endpoints.apiKey = backend.apiKey();
    AuthClient client(network, secrets, settings, endpoints, [this] { return now; });

    runTask(client.signIn(email, password));
    // Moving the clock to the expiry forces validIdToken to refresh, giving the second request.
    now = client.tokens()->expiresAt;
    runTask(client.validIdToken());
    ASSERT_EQ(backend.requestCount(), 2);
    EXPECT_TRUE(backend.requests()[0].target.startsWith(
        "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key="));
    EXPECT_TRUE(
        backend.requests()[1].target.startsWith("/securetoken.googleapis.com/v1/token?key="));
}

// expiresAt is stored as a double of seconds since 2001-01-01 UTC: 0:01:40.500 is 100.5. The
// object has exactly four members and round-trips.
TEST(AuthTokensTest, TokenJsonCountsSecondsFrom2001)
{
    const AuthTokens t{QStringLiteral("i"), QStringLiteral("r"), QStringLiteral("l"),
                       QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 500), Qt::UTC)};
    const QJsonObject o = QJsonDocument::fromJson(t.toJson()).object();
    EXPECT_EQ(o.value(QLatin1String("expiresAt")).toDouble(), 100.5);
    EXPECT_EQ(o.size(), 4);
    EXPECT_EQ(AuthTokens::fromJson(t.toJson()), t);

    // Each bad entry must decode to nullopt: not JSON, not an object, a missing or string
    // expiresAt, a wrong-typed or null member, or an expiry too large to represent.
    const char* bad[] = {
        "",
        "[]",
        R"({"idToken":"i","refreshToken":"r","localId":"l"})",
        R"({"idToken":"i","refreshToken":"r","localId":"l","expiresAt":"100"})",
        R"({"idToken":1,"refreshToken":"r","localId":"l","expiresAt":100})",
        R"({"idToken":"i","refreshToken":"r","localId":null,"expiresAt":100})",
        R"({"idToken":"i","refreshToken":"r","localId":"l","expiresAt":1e300})",
    };
    for (const char* json : bad)
        EXPECT_EQ(AuthTokens::fromJson(json), std::nullopt) << json;
    // Member order and extra members do not matter, and a negative fractional expiry is accepted.
    EXPECT_TRUE(AuthTokens::fromJson(
        R"({"localId":"l","expiresAt":-3.25,"refreshToken":"r","idToken":"i","extra":1})"));
}

// Runs against the real keyring only when RINGLORE_TEST_KEYRING is set.
TEST_F(AuthClientTest, SessionSurvivesARestartThroughTheKeyringDaemon)
{
    if (!qEnvironmentVariableIsSet("RINGLORE_TEST_KEYRING"))
        GTEST_SKIP() << "no test keyring (run through tools/test-session)";
    LibsecretStore keyring;
    backend.addAccount(email, password, QStringLiteral("U1"));
    std::optional<AuthTokens> signedIn;
    {
        AuthClient first(network, keyring, settings, endpoints(), [this] { return now; });
        runTask(first.signIn(email, password));
        signedIn = first.tokens();
    }
    AuthClient restarted(network, keyring, settings, endpoints(), [this] { return now; });
    EXPECT_EQ(restarted.tokens(), signedIn);
    restarted.signOut();
    // A client built after sign-out must find no item.
    AuthClient afterSignOut(network, keyring, settings, endpoints(), [this] { return now; });
    EXPECT_FALSE(afterSignOut.tokens());
}
