#pragma once

#include "fakes/FakeBackend.h"
#include "fakes/FakeSecretStore.h"
#include "platform/Settings.h"
#include "support/ScratchHome.h"
#include "sync/SyncEngine.h"

#include <QNetworkAccessManager>
#include <memory>

namespace ringlore {
class MainWindowModel;
}

namespace ringlore::test {

// A sync engine over a scratch home and the loopback fake backend, with one e-mail account
// (ada@example.org / right-password). Its timer does not tick during a test.
struct EngineHarness {
    static inline const QString email = QStringLiteral("ada@example.org");
    static inline const QString password = QStringLiteral("right-password");
    static inline const QString userId = QStringLiteral("uid-ada");

    enum class Start { signedOut, signedIn };
    explicit EngineHarness(Start start = Start::signedOut);
    ~EngineHarness();

    // A main window model with its own store on the fake backend and a contacts map whose
    // source the user refused.
    std::unique_ptr<MainWindowModel> windowModel();

    ScratchHome home;
    FakeBackend backend;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<FakeSecretStore> secrets;
    std::shared_ptr<QNetworkAccessManager> network;
    std::unique_ptr<SyncEngine> engine;
};

} // namespace ringlore::test
