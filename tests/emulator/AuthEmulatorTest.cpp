/*
 * Tests the account client against the Auth and Firestore emulators, driving time through the
 * fixture's clock `now` instead of waiting. A sign-in stores one session in the keyring and the
 * e-mail in settings. A refresh once the ID token is due replaces the ID token and expiry but
 * keeps the refresh token and user id. Refused passwords, unknown addresses and refreshes of a
 * deleted account all surface as invalidCredentials.
 */
#include "account/AuthError.h"
#include "account/Failure.h"
#include "account/FirestoreClient.h"
#include "emulator/EmulatorFixture.h"

namespace ringlore::test {
namespace {

class AuthOnEmulator : public AccountOnEmulator {
protected:
    // The session as it sits in the fake keyring under the client's service and account names,
    // parsed back; nullopt when nothing is stored there.
    std::optional<AuthTokens> stored() const
    {
        const auto bytes = secrets.peek(AuthClient::keyringService, AuthClient::keyringAccount);
        return bytes ? AuthTokens::fromJson(*bytes) : std::nullopt;
    }
};

TEST_F(AuthOnEmulator, SignInAndRefreshKeepOneSession)
{
    const std::unique_ptr<AuthClient> auth = makeAuth();
    int changes = 0;
    QObject::connect(auth.get(), &AuthClient::tokensChanged, [&changes] { ++changes; });

    runTask(auth->signIn(account.email, account.password));
    ASSERT_TRUE(auth->tokens());
    const AuthTokens first = *auth->tokens();
    EXPECT_EQ(first.localId, account.localId);
    // Expected lifetime is 3600 s less a 60 s margin: signing in at 12:00:00 gives an expiry of
    // 12:59:00.
    EXPECT_EQ(first.expiresAt, now.addSecs(3600 - 60));
    EXPECT_EQ(settings.stringValue(AuthClient::accountEmailKey), account.email);
    EXPECT_EQ(stored(), first);

    // Moving the clock exactly to expiresAt makes the cached token count as stale, so validIdToken
    // must refresh instead of returning it.
    now = first.expiresAt; // stale from this instant on
    const QString token = runTask(auth->validIdToken());
    ASSERT_TRUE(auth->tokens());
    EXPECT_EQ(auth->tokens()->idToken, token);
    EXPECT_EQ(auth->tokens()->refreshToken, first.refreshToken);
    EXPECT_EQ(auth->tokens()->localId, account.localId);
    EXPECT_EQ(auth->tokens()->expiresAt, now.addSecs(3600 - 60));
    EXPECT_EQ(stored(), auth->tokens());
    // One signal for the sign-in and one for the refresh.
    EXPECT_EQ(changes, 2);

    // The refreshed token opens the account's documents.
    FirestoreClient client(*auth, network);
    EXPECT_TRUE(runTask(client.listDocuments(QStringLiteral("people"))).empty());
}

TEST_F(AuthOnEmulator, RefusedPasswordsAndTokensAreInvalidCredentials)
{
    const std::unique_ptr<AuthClient> auth = makeAuth();
    const std::pair<QString, QString> refused[] = {
        {account.email, QStringLiteral("not-the-password")},
        {QStringLiteral("nobody@example.org"), account.password},
    };
    for (const auto& [email, password] : refused) {
        // A wrong password and an unknown e-mail must give the same error, and neither may leave a
        // session behind.
        const auto error = failureOf<AuthError>(auth->signIn(email, password));
        ASSERT_TRUE(error) << email.toStdString();
        EXPECT_EQ(*error, AuthError::invalidCredentials()) << error->what();
        EXPECT_FALSE(auth->tokens());
    }

    // An account deleted from another device: its session's refresh is refused and the
    // session stays for the caller to end.
    runTask(auth->signIn(account.email, account.password));
    const AuthTokens session = *auth->tokens();
    peer.deleteAccount(account);
    now = session.expiresAt;
    const auto error = failureOf<AuthError>(auth->validIdToken());
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, AuthError::invalidCredentials()) << error->what();
    // The refused refresh leaves the session exactly as it was instead of clearing it.
    EXPECT_EQ(auth->tokens(), session);
}

} // namespace
} // namespace ringlore::test
