/*
 * Tests the Google sign-in helper in two layers. Pure functions are checked against fixed inputs:
 * verifier generation, challenge derivation, authorization URL building, and reading the callback
 * error and the ID-token email. The GoogleSignInFlow fixture runs the whole flow against the fake
 * backend. The sign-in hands its authorization URL to a browser opener, and FakeBrowser follows it
 * back to the loopback listener with a code and the sign-in's state. idToken() then trades that
 * code at the token endpoint. Failures come out through failureOf, and tests compare the Failure's
 * kind and reason text.
 */
#include "account/GoogleSignIn.h"

#include "account/AccountFixture.h"
#include "account/Failure.h"
#include "account/LoopbackRedirect.h"
#include "fakes/FakeBrowser.h"

#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;
using namespace std::chrono_literals;
using Kind = GoogleSignIn::Failure::Kind;

namespace {

// The only characters a verifier may contain: ASCII letters, digits and "-", ".", "_", "~".
const QString unreserved =
    QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~");

// Builds token pieces the way they appear on the wire: the URL-safe alphabet with trailing "="
// dropped, so the reader under test must restore the padding itself.
QString base64Url(const QByteArray& json)
{
    return QString::fromLatin1(
        json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

TEST(GoogleSignIn, TheVerifierHas64UnreservedCharactersAndIsFreshEachTime)
{
    const QString a = GoogleSignIn::makeVerifier(64);
    const QString b = GoogleSignIn::makeVerifier(64);
    EXPECT_EQ(a.size(), 64);
    EXPECT_NE(a, b);
    // Checks both verifiers, so a stray character in either fails and the message shows which
    // character it was.
    for (const QChar c : a + b)
        EXPECT_TRUE(unreserved.contains(c)) << QString(c).toStdString();
}

// A fixed verifier and challenge pair pins the whole derivation, hashing and encoding alike, not
// just the output's length or alphabet.
TEST(GoogleSignIn, TheChallengeMatchesRfc7636AppendixB)
{
    EXPECT_EQ(
        GoogleSignIn::codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
        u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(GoogleSignIn, TheAuthorizationUrlCarriesItsParametersInOrder)
{
    // The members are client id, secret, authorization endpoint and token endpoint; the token
    // endpoint stays empty because only the URL is built here.
    const GoogleOAuthClient client{
        QStringLiteral("123-abc.apps.googleusercontent.com"),
        QStringLiteral("secret"),
        QUrl(QStringLiteral("https://accounts.example/o/oauth2/v2/auth")),
        {}};
    const QUrl url =
        GoogleSignIn::authorizationUrl(client, QStringLiteral("http://127.0.0.1:4711/"),
                                       QStringLiteral("chal-lenge_"), QStringLiteral("st~ate"));
    EXPECT_EQ(url.toString(QUrl::RemoveQuery), u"https://accounts.example/o/oauth2/v2/auth");
    // The parameters come in a fixed order, redirect_uri is fully percent-encoded, and the scope's
    // spaces become %20, while "-", "_" and "~" in challenge and state stay literal as unreserved
    // characters.
    EXPECT_EQ(url.query(QUrl::FullyEncoded),
              u"client_id=123-abc.apps.googleusercontent.com"
              u"&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2F&response_type=code"
              u"&scope=openid%20email%20profile&code_challenge=chal-lenge_"
              u"&code_challenge_method=S256&prompt=select_account&state=st~ate");
    // The client secret may go only in the token request body, never in a URL the browser sees.
    EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(u"secret"));

    // An endpoint that does not parse gives back an invalid URL instead of one with parameters
    // attached.
    GoogleOAuthClient broken = client;
    broken.authorizationEndpoint = QUrl(QStringLiteral("not a url"));
    EXPECT_FALSE(GoogleSignIn::authorizationUrl(broken, {}, {}, {}).isValid());
}

TEST(GoogleSignIn, TheCallbackErrorIsTheFirstErrorItemWithAValue)
{
    // Only the first "error" item that has "=" counts: "error=" yields a present but empty string,
    // while a bare "error" counts as absent, the same as no error item at all.
    const struct {
        const char* url;
        std::optional<QString> error;
    } cases[] = {
        {"http://127.0.0.1:1/?error=access_denied&error=later", QStringLiteral("access_denied")},
        {"http://127.0.0.1:1/?state=s&error=", QString()},
        {"http://127.0.0.1:1/?error", std::nullopt},
        {"http://127.0.0.1:1/?state=s", std::nullopt},
        {"http://127.0.0.1:1/", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleSignIn::callbackError(QUrl(QString::fromLatin1(c.url))), c.error) << c.url;
}

TEST(GoogleSignIn, TheEmailComesFromTheTokenPayloadWhenItCanBeRead)
{
    const QString withEmail = base64Url(R"({"email":"g@example.org","sub":"1"})");
    const QString urlSafe = base64Url("{\"email\":\"\xff\xfe?>\"}"); // holds "-" and "_"
    // Guards the premise of the url-safe case: if the encoding stopped producing "-" or "_", that
    // case would no longer test the alphabet.
    ASSERT_TRUE(urlSafe.contains(u'-') || urlSafe.contains(u'_'));
    // The token is split on "." with empty pieces dropped, and the second remaining piece is the
    // payload. "h..X" leaves h and X, so the payload is X; ".X." leaves only X, so there is no
    // payload. The email must be a JSON string inside an object. Swapping the last payload
    // character for "!", which is outside the alphabet, makes decoding fail.
    const struct {
        QString token;
        std::optional<QString> email;
    } cases[] = {
        {QStringLiteral("h.") + withEmail + QStringLiteral(".sig"),
         QStringLiteral("g@example.org")},
        {QStringLiteral("h..") + withEmail,
         QStringLiteral("g@example.org")}, // empty pieces are dropped
        {QStringLiteral(".") + withEmail + QStringLiteral("."),
         std::nullopt}, // the payload is piece two
        {QStringLiteral("h.") + base64Url(R"({"sub":"1"})") + QStringLiteral(".s"), std::nullopt},
        {QStringLiteral("h.") + base64Url(R"({"email":7})") + QStringLiteral(".s"), std::nullopt},
        {QStringLiteral("h.") + base64Url("[1]") + QStringLiteral(".s"), std::nullopt},
        {QStringLiteral("h.") + base64Url("not json") + QStringLiteral(".s"), std::nullopt},
        {QStringLiteral("h.") + urlSafe + QStringLiteral(".s"),
         std::nullopt}, // decodes, but not as UTF-8 JSON
        {QStringLiteral("h.") + withEmail.left(withEmail.size() - 1) + QStringLiteral("!.s"),
         std::nullopt},
        {QStringLiteral("no-dots-at-all"), std::nullopt},
        {QStringLiteral("..."), std::nullopt},
        // A dot joined to a combining mark is one character, not a separator.
        {QStringLiteral("h.\u0301x.") + withEmail, QStringLiteral("g@example.org")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoogleSignIn::emailFromIdToken(c.token), c.email) << c.token.toStdString();
}

TEST(GoogleSignIn, ThePayloadIsPaddedToAMultipleOfFour)
{
    // {"email":"a@b.c"} is 17 bytes: 23 characters, remainder 3, one "=" added.
    // {"email":"a@b.cd"} is 18 bytes: 24 characters, none added.
    // {"email":"a@b.cde"} is 19 bytes: 26 characters, remainder 2, two "=" added.
    for (const char* email : {"a@b.c", "a@b.cd", "a@b.cde"}) {
        const QString payload = base64Url("{\"email\":\"" + QByteArray(email) + "\"}");
        EXPECT_EQ(
            GoogleSignIn::emailFromIdToken(QStringLiteral("h.") + payload + QStringLiteral(".s")),
            QString::fromLatin1(email));
    }
    // A remainder of 1 gets three "=" and cannot decode.
    EXPECT_EQ(GoogleSignIn::emailFromIdToken(QStringLiteral("h.eyJlbWFpbCI6ImFAYi5jIn0x.s")),
              std::nullopt);
}

// Google's endpoints on the fake backend, a browser that follows the redirect back, and the
// account client that the token finally signs in.
class GoogleSignInFlow : public AccountFixture {
protected:
    // The fake Google user must exist before any flow runs; giving it an email makes its ID token
    // carry one.
    void SetUp() override
    {
        AccountFixture::SetUp();
        backend.setGoogleUser(QStringLiteral("user-g"), QStringLiteral("g@example.org"));
    }

    // Both endpoints resolve against the fake backend's base URL, so the browser's authorization
    // visit and the token request land on the same fake server.
    GoogleOAuthClient client() const
    {
        return {QStringLiteral("ringlore-test.apps.googleusercontent.com"),
                QStringLiteral("desktop-secret"),
                backend.baseUrl().resolved(QUrl(QStringLiteral("/o/oauth2/v2/auth"))),
                backend.baseUrl().resolved(QUrl(QStringLiteral("/token")))};
    }

    // The 10-minute default lets a flow wait for its redirect; only the case that passes 1 ms
    // actually times out.
    GoogleSignIn google(GoogleSignIn::BrowserOpener opener,
                        std::chrono::milliseconds timeout = 10min)
    {
        return GoogleSignIn(network, std::move(opener), client(), timeout);
    }

    std::optional<GoogleSignIn::Failure> failureWith(GoogleSignIn::BrowserOpener opener,
                                                     std::chrono::milliseconds timeout = 10min)
    {
        GoogleSignIn signIn = google(std::move(opener), timeout);
        return failureOf<GoogleSignIn::Failure>(signIn.idToken());
    }

    // The loopback redirect of the sign-in that opened url, with the given query appended
    // to the sign-in's state.
    static QUrl backToApp(const QUrl& url, const QString& query)
    {
        const QUrlQuery items(url);
        return QUrl(items.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) +
                    QStringLiteral("?state=") + items.queryItemValue(QStringLiteral("state")) +
                    query);
    }

    // Shared by every flow test: it records each URL it was asked to open and the last page it
    // received.
    FakeBrowser browser;
};

TEST_F(GoogleSignInFlow, ARoundTripSignsTheAccountClientIn)
{
    GoogleSignIn signIn = google(browser.opener());
    const GoogleSignIn::Result result = runTask(signIn.idToken());
    EXPECT_EQ(result.email, u"g@example.org");
    // The last page is the loopback listener's answer to the redirect, not Google's.
    const Page page = browser.lastPage();
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("You can close this window"));

    // A fresh account client signs in with the Google ID token; the stored account email comes
    // from result.email.
    const auto auth = makeClient();
    runTask(auth->signInWithGoogle(result.idToken, result.email));
    ASSERT_TRUE(auth->tokens());
    EXPECT_EQ(auth->tokens()->localId, u"user-g");
    EXPECT_EQ(settings.stringValue(AuthClient::accountEmailKey), u"g@example.org");
}

TEST_F(GoogleSignInFlow, TheTokenRequestTradesTheCodeWithTheVerifierOfTheChallenge)
{
    GoogleSignIn signIn = google(browser.opener());
    runTask(signIn.idToken());

    ASSERT_EQ(browser.opened.size(), 1);
    const QUrlQuery asked(browser.opened[0]);
    // The token exchange is the last request the fake backend saw.
    const FakeRequest& token = backend.requests().back();
    EXPECT_EQ(token.encodedPath(), "/token");
    EXPECT_EQ(token.headers.value("content-type"), "application/x-www-form-urlencoded");
    // Compares the body's parameter names in the order they were sent.
    const QList<QByteArray> pairs = token.body.split('&');
    QStringList names;
    for (const QByteArray& pair : pairs)
        names.append(QString::fromLatin1(pair.left(pair.indexOf('='))));
    EXPECT_EQ(names, (QStringList{"client_id", "client_secret", "code", "code_verifier",
                                  "grant_type", "redirect_uri"}));
    const QUrlQuery sent(QString::fromLatin1(token.body));
    const QString verifier = sent.queryItemValue(QStringLiteral("code_verifier"));
    EXPECT_EQ(verifier.size(), 64);
    // The verifier sent with the code must hash to the challenge that went out in the
    // authorization URL; that pairing is what ties the two requests together.
    EXPECT_EQ(GoogleSignIn::codeChallenge(verifier),
              asked.queryItemValue(QStringLiteral("code_challenge")));
    // Decoded, because the "/" in the backend's code is percent-encoded in the form body.
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded).left(2), u"4/");
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("client_secret")), u"desktop-secret");
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("state")).size(), 32);
}

// The opener first sends a redirect with an altered state and a forged code, then follows the real
// URL.
TEST_F(GoogleSignInFlow, ARequestWithAnotherStateIsIgnoredAndTheRightOneStillCounts)
{
    QNetworkReply* forged = nullptr;
    GoogleSignIn signIn = google([this, &forged](const QUrl& url) {
        // Replacing "state=" with "state=x" prefixes the real state, so the state no longer
        // matches while the rest of the redirect stays intact.
        forged = browser.visit(backToApp(url, {}).toString().replace(QStringLiteral("state="),
                                                                     QStringLiteral("state=x")) +
                               QStringLiteral("&code=forged"));
        browser.visit(url);
        return true;
    });
    const GoogleSignIn::Result result = runTask(signIn.idToken());
    // The listener answers the mismatch with 400 and keeps waiting for the genuine redirect.
    EXPECT_EQ(FakeBrowser::pageOf(forged).status, 400);
    EXPECT_EQ(result.email, u"g@example.org");
    // The forged code never reaches the token endpoint.
    EXPECT_FALSE(backend.requests().back().body.contains("forged"));
}

TEST_F(GoogleSignInFlow, EachWayTheFlowEndsWithoutATokenGivesItsFailure)
{
    // Builds an opener that skips Google and sends the browser straight back with the given query
    // after the state.
    const auto visitBack = [this](const QString& query) {
        return [this, query](const QUrl& url) {
            browser.visit(backToApp(url, query));
            return true;
        };
    };
    // Set to each case's sign-in before idToken() runs, so the "cancelled in the app" opener can
    // reach it; it points at a loop-local object and is only valid within that iteration.
    GoogleSignIn* running = nullptr;
    const struct {
        const char* name;
        std::function<void()> arrange;
        GoogleSignIn::BrowserOpener opener;
        std::chrono::milliseconds timeout;
        Kind kind;
        QString reason;
    } cases[] = {
        {"consent refused", [this] { backend.refuseGoogleConsent(); }, browser.opener(), 10min,
         Kind::Failed, "access_denied"},
        {"neither code nor error", {}, visitBack({}), 10min, Kind::Cancelled, {}},
        {"an error beside an empty code item",
         {},
         visitBack("&code&error=server_error"),
         10min,
         Kind::Failed,
         "server_error"},
        {"no browser",
         {},
         [](const QUrl&) { return false; },
         10min,
         Kind::Failed,
         "session did not start"},
        {"no redirect in time", {}, browser.opener(false), 1ms, Kind::Cancelled, {}},
        {"cancelled in the app",
         {},
         [&running](const QUrl&) {
             // Defers the cancel until control returns to the event loop, after the opener has
             // returned and the sign-in is waiting for its redirect.
             QTimer::singleShot(0, [&running] { running->cancel(); });
             return true;
         },
         10min,
         Kind::Cancelled,
         {}},
        {"a code the token endpoint refuses",
         {},
         visitBack("&code=4%2Fnever-issued"),
         10min,
         Kind::Failed,
         "Bad Request"},
    };
    for (const auto& c : cases) {
        if (c.arrange)
            c.arrange();
        // A fresh sign-in per case, so each case's state and listener are its own.
        GoogleSignIn signIn = google(c.opener, c.timeout);
        running = &signIn;
        const auto failure = failureOf<GoogleSignIn::Failure>(signIn.idToken());
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->kind(), c.kind) << c.name;
        EXPECT_EQ(failure->reason(), c.reason) << c.name;
    }
}

// An empty endpoint makes the sign-in fail before it calls the opener.
TEST_F(GoogleSignInFlow, ABadAuthorizationEndpointFailsBeforeTheBrowserOpens)
{
    GoogleOAuthClient broken = client();
    broken.authorizationEndpoint = QUrl();
    GoogleSignIn signIn(network, browser.opener(), broken);
    const auto failure = failureOf<GoogleSignIn::Failure>(signIn.idToken());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), u"bad auth URL");
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(GoogleSignInFlow, ANewSignInCancelsTheOneWaiting)
{
    // opener(false) leaves the redirect unanswered, so the first sign-in is still waiting when the
    // second starts.
    GoogleSignIn signIn = google(browser.opener(false));
    QCoro::Task<GoogleSignIn::Result> first = signIn.idToken();
    QCoro::Task<GoogleSignIn::Result> second = signIn.idToken();
    const auto failure = failureOf<GoogleSignIn::Failure>(std::move(first));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::Cancelled);
    // Ends the second sign-in, so the test does not sit out its 10-minute timeout.
    signIn.cancel();
    EXPECT_TRUE(failureOf<GoogleSignIn::Failure>(std::move(second)));
}

TEST_F(GoogleSignInFlow, AnIdTokenWithoutEmailSignsInAsGoogle)
{
    // A user without an email gets an ID token without one.
    backend.setGoogleUser(QStringLiteral("user-n"));
    GoogleSignIn signIn = google(browser.opener());
    const GoogleSignIn::Result result = runTask(signIn.idToken());
    EXPECT_EQ(result.email, std::nullopt);
    const auto auth = makeClient();
    runTask(auth->signInWithGoogle(result.idToken, result.email));
    // With no email, the client records "Google" as the account name.
    EXPECT_EQ(settings.stringValue(AuthClient::accountEmailKey), u"Google");
}

// Only the answer's body counts, whatever its status.
TEST_F(GoogleSignInFlow, TheTokenAnswerGivesTheIdTokenOrItsFailureText)
{
    // An "id_token" string wins even at status 400, and a null "error" is ignored. Any other
    // "error" fails the exchange even when a token is present. A failure's reason is
    // "error_description" if the body has one, otherwise "token exchange failed".
    const struct {
        int status;
        QByteArray body;
        std::optional<QString> idToken;
        QString reason;
    } cases[] = {
        {200, R"({"id_token":"a.b.c","error":null})", QStringLiteral("a.b.c"), {}},
        {400, R"({"id_token":"a.b.c"})", QStringLiteral("a.b.c"), {}},
        {400, R"({"error":"invalid_grant","error_description":"Bad Request"})", std::nullopt,
         "Bad Request"},
        {200, R"({"error":"invalid_grant"})", std::nullopt, "token exchange failed"},
        {200, R"({"id_token":5,"error_description":"typed wrong"})", std::nullopt, "typed wrong"},
        {200, R"({"id_token":"a.b.c","error":{}})", std::nullopt, "token exchange failed"},
        {200, "not json", std::nullopt, "token exchange failed"},
        {500, "<html>oops</html>", std::nullopt, "token exchange failed"},
        {200, R"(["id_token"])", std::nullopt, "token exchange failed"},
    };
    GoogleSignIn signIn = google(browser.opener());
    for (const auto& c : cases) {
        // Scripts an answer for the next request only, so each case's exchange gets its own
        // answer.
        backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(c.status, c.body));
        if (c.idToken) {
            // exchangeCode is called directly, with no browser or loopback involved.
            EXPECT_EQ(runTask(signIn.exchangeCode("code", "verifier", "http://127.0.0.1:1/")),
                      *c.idToken)
                << c.body.toStdString();
            continue;
        }
        const auto failure = failureOf<GoogleSignIn::Failure>(
            signIn.exchangeCode("code", "verifier", "http://127.0.0.1:1/"));
        ASSERT_TRUE(failure) << c.body.toStdString();
        EXPECT_EQ(failure->reason(), c.reason) << c.body.toStdString();
    }
}

TEST_F(GoogleSignInFlow, ATransportFailureOfTheTokenRequestFails)
{
    // Scripts a dropped connection starting at request 1, repeated twice.
    backend.scriptFault(1, FakeFault::dropped().repeated(2));
    GoogleSignIn signIn = google(browser.opener());
    const auto failure = failureOf<GoogleSignIn::Failure>(
        signIn.exchangeCode("code", "verifier", "http://127.0.0.1:1/"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), Kind::Failed);
    // Only checks that a transport failure gives some non-empty reason; the exact text is not
    // pinned.
    EXPECT_FALSE(failure->reason().isEmpty());
}
