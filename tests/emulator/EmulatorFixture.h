#pragma once

#include "account/AuthClient.h"
#include "emulator/EmulatorPeer.h"
#include "fakes/FakeSecretStore.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"
#include "support/RunTask.h"
#include "support/ScratchHome.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>
#include <memory>

namespace ringlore::test {

// A fresh e-mail account on the emulators for each test.
class EmulatorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!EmulatorPeer::available())
            GTEST_SKIP() << "no emulators named: run these tests through ctest -L emulator";
        account = peer.signUp();
    }

    // The account's session as a sign-in would store it, fresh until expiresAt.
    static AuthTokens sessionOf(const EmulatorPeer::Account& of, const QDateTime& expiresAt)
    {
        return {of.idToken, of.refreshToken, of.localId, expiresAt};
    }

    static void storeSession(SecretStore& secrets, const AuthTokens& session)
    {
        secrets.store(AuthClient::keyringService, AuthClient::keyringAccount, session.toJson());
    }

    EmulatorPeer peer;
    EmulatorPeer::Account account;
};

// An account client that reaches the Auth emulator through FIREBASE_AUTH_EMULATOR_HOST, with
// an in-memory keyring, settings in a scratch home and a clock the test moves.
class AccountOnEmulator : public EmulatorFixture {
protected:
    std::unique_ptr<AuthClient> makeAuth()
    {
        return std::make_unique<AuthClient>(network, secrets, settings, AuthEndpoints::fromBuild(),
                                            [this] { return now; });
    }

    // An account client signed in to the test's account.
    std::unique_ptr<AuthClient> signedInAuth()
    {
        std::unique_ptr<AuthClient> auth = makeAuth();
        runTask(auth->signIn(account.email, account.password));
        return auth;
    }

    ScratchHome home;
    Settings settings{home.settingsPath()};
    FakeSecretStore secrets;
    QNetworkAccessManager network;
    QDateTime now = QDateTime::currentDateTimeUtc();
};

} // namespace ringlore::test
