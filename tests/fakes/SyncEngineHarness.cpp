/*
 * Builds a SyncEngine against a fake backend inside a test home. Settings, secrets, network,
 * notifier and wake monitor are shared pointers that the harness keeps, so makeEngine can rebuild
 * the engine over the same state.
 */
#include "fakes/SyncEngineHarness.h"

#include "account/AuthClient.h"
#include "account/AuthTokens.h"
#include "sync/CallNotifier.h"

#include <stdexcept>

namespace ringlore::test {

SyncEngineHarness::SyncEngineHarness(Start start)
    : settings(std::make_shared<Settings>(home.settingsPath())),
      secrets(std::make_shared<FakeSecretStore>()),
      network(std::make_shared<QNetworkAccessManager>()),
      notifier(std::make_shared<FakeNotifier>()), wake(std::make_shared<WakeMonitor>())
{
    if (!backend.listen())
        throw std::runtime_error("the fake backend cannot listen");
    backend.addAccount(email, password, userId);
    // For signedIn, the keyring is seeded with tokens minted by the backend and valid for an hour,
    // along with the account email, so the engine starts signed in without going through sign-in.
    if (start == Start::signedIn) {
        const FakeBackend::Session session = backend.mintSession(userId);
        const AuthTokens tokens{session.idToken, session.refreshToken, session.localId,
                                QDateTime::currentDateTimeUtc().addSecs(3600)};
        secrets->store(AuthClient::keyringService, AuthClient::keyringAccount, tokens.toJson());
        settings->setValue(AuthClient::accountEmailKey, email);
    }
    makeEngine();
}

SyncEngineHarness::~SyncEngineHarness() = default;

void SyncEngineHarness::makeEngine()
{
    // The old engine is destroyed before the new one is built, so two engines never exist at once
    // over the same files.
    engine.reset();
    engine = std::make_unique<SyncEngine>(environment());
}

SyncEngine::Environment SyncEngineHarness::environment()
{
    SyncEngine::Environment env;
    env.settings = settings;
    env.secrets = secrets;
    env.network = network;
    env.authEndpoints = AuthEndpoints::emulator(backend.baseUrl(), backend.apiKey());
    env.firestoreBase = backend.baseUrl();
    env.callHistoryPath = home.callHistoryPath();
    env.queuePath = home.path() + QStringLiteral("/RingloreMacOs/queue.json");
    env.notifier = std::make_shared<CallNotifier>(notifier);
    env.wake = wake;
    // The clock reads the harness's now member on each call, so the test can move time between
    // steps.
    env.now = [this] { return now; };
    // 24 * 3600 * 1000 = 86,400,000 ms, which is one day.
    env.timerIntervalMs = 24 * 3600 * 1000;
    return env;
}

} // namespace ringlore::test
