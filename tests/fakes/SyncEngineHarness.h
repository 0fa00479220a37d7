#pragma once

#include "fakes/FakeBackend.h"
#include "fakes/FakeNotifier.h"
#include "fakes/FakeSecretStore.h"
#include "platform/Settings.h"
#include "platform/WakeMonitor.h"
#include "support/ScratchHome.h"
#include "sync/SyncEngine.h"

#include <QNetworkAccessManager>
#include <memory>
#include <vector>

namespace ringlore::test {

// A sync engine over a scratch home and the loopback fake backend, with one e-mail account
// (ada@example.org / right-password). Its timer does not tick during a test; the clock is
// the member `now`.
struct SyncEngineHarness {
    static inline const QString email = QStringLiteral("ada@example.org");
    static inline const QString password = QStringLiteral("right-password");
    static inline const QString userId = QStringLiteral("uid-ada");

    enum class Start { signedOut, signedIn };
    explicit SyncEngineHarness(Start start = Start::signedOut);
    ~SyncEngineHarness();

    // Builds the engine (again): it reads its cursor and queue at construction.
    void makeEngine();
    // What the engine is built with: the scratch home, the fakes and the clock `now`.
    SyncEngine::Environment environment();

    ScratchHome home;
    FakeBackend backend;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<FakeSecretStore> secrets;
    std::shared_ptr<QNetworkAccessManager> network;
    std::shared_ptr<FakeNotifier> notifier;
    std::shared_ptr<WakeMonitor> wake;
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::unique_ptr<SyncEngine> engine;
};

} // namespace ringlore::test
