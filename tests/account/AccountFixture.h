#pragma once

#include "account/AuthClient.h"
#include "account/AuthTokens.h"
#include "fakes/FakeBackend.h"
#include "fakes/FakeSecretStore.h"
#include "platform/Settings.h"
#include "support/ScratchHome.h"

#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace ringlore {

// Failure messages show a session by its user and expiry, never its tokens.
inline void PrintTo(const AuthTokens& t, std::ostream* os)
{
    *os << "session of " << t.localId.toStdString() << " until "
        << t.expiresAt.toString(Qt::ISODateWithMs).toStdString();
}

} // namespace ringlore

namespace ringlore::test {

// A fake backend, an in-memory keyring, settings in a scratch home and a clock the test
// moves by hand.
class AccountFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(backend.listen()); }

    AuthEndpoints endpoints() const
    {
        return {backend.baseUrl(), backend.baseUrl(), backend.apiKey()};
    }

    std::unique_ptr<AuthClient> makeClient()
    {
        return std::make_unique<AuthClient>(network, secrets, settings, endpoints(),
                                            [this] { return now; });
    }

    std::optional<AuthTokens> storedTokens() const
    {
        const auto bytes = secrets.peek(AuthClient::keyringService, AuthClient::keyringAccount);
        return bytes ? AuthTokens::fromJson(*bytes) : std::nullopt;
    }

    // Stores a session of the fake backend for localId, as a sign-in would have, with an
    // ID token fresh until expiresAt.
    FakeBackend::Session storeSession(const QString& localId, const QDateTime& expiresAt)
    {
        const FakeBackend::Session s = backend.mintSession(localId);
        secrets.store(AuthClient::keyringService, AuthClient::keyringAccount,
                      AuthTokens{s.idToken, s.refreshToken, localId, expiresAt}.toJson());
        return s;
    }

    ScratchHome home;
    Settings settings{home.settingsPath()};
    FakeBackend backend;
    FakeSecretStore secrets;
    QNetworkAccessManager network;
    QDateTime now{QDate(2024, 5, 1), QTime(12, 0), Qt::UTC};
};

} // namespace ringlore::test
