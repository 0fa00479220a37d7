/*
 * Builds a SyncEngine for UI tests, pointed at a loopback fake backend and a scratch home. The
 * engine's settings, secret store and network manager are shared pointers that the test can also
 * reach. The constructor starts the backend listening and registers the one account. For
 * Start::signedIn it also seeds the secret store and settings with a freshly minted session,
 * before the engine is constructed. windowModel then builds a main window model on that engine,
 * with its own CloudStore and a MacContacts whose choice is always refused.
 */
#include "ui/EngineHarness.h"

#include "account/AuthClient.h"
#include "account/AuthTokens.h"
#include "account/FirestoreClient.h"
#include "records/CloudStore.h"
#include "records/MacContacts.h"
#include "ui/window/MainWindowModel.h"

#include <stdexcept>

namespace ringlore::test {

namespace {

// Completes at once with no value, so every choice the contacts map asks for comes back refused.
QCoro::Task<std::optional<QString>> refuseChoice()
{
    co_return std::nullopt;
}

} // namespace

EngineHarness::EngineHarness(Start start)
    : settings(std::make_shared<Settings>(home.settingsPath())),
      secrets(std::make_shared<FakeSecretStore>()),
      network(std::make_shared<QNetworkAccessManager>())
{
    // The backend must be listening before its base URL or accounts are used below.
    if (!backend.listen())
        throw std::runtime_error("the fake backend cannot listen");
    backend.addAccount(email, password, userId);
    settings->setValue(QString::fromLatin1(MacContacts::sourceKey), QString());
    // The session is written under the same keyring service, account and e-mail key that
    // AuthClient reads, and its expiry is set one hour after construction.
    if (start == Start::signedIn) {
        const FakeBackend::Session session = backend.mintSession(userId);
        const AuthTokens tokens{session.idToken, session.refreshToken, session.localId,
                                QDateTime::currentDateTimeUtc().addSecs(3600)};
        secrets->store(AuthClient::keyringService, AuthClient::keyringAccount, tokens.toJson());
        settings->setValue(AuthClient::accountEmailKey, email);
    }
    SyncEngine::Environment env;
    env.settings = settings;
    env.secrets = secrets;
    env.network = network;
    env.authEndpoints = AuthEndpoints::emulator(backend.baseUrl(), backend.apiKey());
    env.firestoreBase = backend.baseUrl();
    env.callHistoryPath = home.callHistoryPath();
    env.queuePath = home.path() + QStringLiteral("/RingloreMacOs/queue.json");
    // 24 × 3600 × 1000 = 86,400,000 ms, one day, which keeps the periodic timer from firing within
    // a test.
    env.timerIntervalMs = 24 * 3600 * 1000;
    engine = std::make_unique<SyncEngine>(std::move(env));
}

EngineHarness::~EngineHarness() = default;

std::unique_ptr<MainWindowModel> EngineHarness::windowModel()
{
    CloudStore::Environment storeEnv;
    storeEnv.client =
        std::make_unique<FirestoreClient>(engine->auth(), *network, backend.baseUrl());
    auto store = std::make_unique<CloudStore>(engine->auth(), std::move(storeEnv));
    auto contacts = std::make_unique<MacContacts>(settings, refuseChoice);
    return std::make_unique<MainWindowModel>(*engine, std::move(store), std::move(contacts));
}

} // namespace ringlore::test
