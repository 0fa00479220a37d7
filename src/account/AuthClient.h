#pragma once

#include "account/AuthTokens.h"
#include "platform/FailureLog.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QNetworkAccessManager;

namespace ringlore {

class SecretStore;
class Settings;

// Where the identity service answers. Sign-in requests go to identityBase + "/v1/accounts:…",
// token refresh to tokenBase + "/v1/token"; every request carries "?key=" + apiKey.
struct AuthEndpoints {
    QUrl identityBase;
    QUrl tokenBase;
    QString apiKey;

    // The build's settings, or the emulator named by FIREBASE_AUTH_EMULATOR_HOST (host:port,
    // plain http) as the official SDKs read it.
    static AuthEndpoints fromBuild();
    // A local server (the emulator or a test's fake) speaking both services at base.
    static AuthEndpoints emulator(const QUrl& base, const QString& apiKey);
};

// The one client of the identity service. Holds the signed-in session, keeps it in the
// secret store across restarts and hands a valid ID token to every cloud request,
// refreshing it shortly before it expires. Lives on the main thread and must outlive every
// operation it runs (one client lives as long as the process).
class AuthClient : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    static inline const QString keyringService = QStringLiteral("com.ringlore.mac.auth");
    static inline const QString keyringAccount = QStringLiteral("tokens");
    static inline const QString accountEmailKey = QStringLiteral("accountEmail");

    // Loads the stored session. The network manager, secret store and settings must outlive
    // the client; the clock defaults to the system clock.
    AuthClient(QNetworkAccessManager& network, SecretStore& secrets, Settings& settings,
               AuthEndpoints endpoints = AuthEndpoints::fromBuild(), Clock clock = {},
               QObject* parent = nullptr);
    ~AuthClient() override;

    // Absent while signed out. Copy what you need before awaiting anything: a refresh,
    // sign-in or sign-out may replace it meanwhile.
    const std::optional<AuthTokens>& tokens() const { return m_tokens; }

    // Each throws AuthError; a failure changes nothing.
    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> signInWithApple(QString idToken, std::optional<QString> email, QString nonce);
    QCoro::Task<> signInWithGoogle(QString idToken, std::optional<QString> email);

    // The ID token for a bearer header, refreshed first when stale. Throws AuthError
    // (InvalidCredentials while signed out). Callers asking while a refresh runs share it.
    QCoro::Task<QString> validIdToken();

    // Forgets the session, deletes the stored one and the account e-mail. Sends nothing.
    void signOut();

signals:
    // Emitted on every sign-in, refresh and sign-out.
    void tokensChanged();

private:
    struct Refresh;
    using FormPairs = QList<std::pair<QString, QString>>;

    QDateTime now() const;
    QUrl endpoint(const QUrl& base, const QString& path) const;
    // purpose: what the request is for, as its failures are logged ("Sign-in").
    QCoro::Task<QByteArray> post(QString purpose, QUrl url, QByteArray body);
    QCoro::Task<> signInWithIdp(FormPairs pairs);
    void storeSession(const QByteArray& body);
    QCoro::Task<AuthTokens> refresh(AuthTokens current);
    QCoro::Task<> refreshSession(std::shared_ptr<Refresh> flight, AuthTokens current);
    void loadTokens();
    void keychainSave();

    QNetworkAccessManager& m_network;
    SecretStore& m_secrets;
    Settings& m_settings;
    AuthEndpoints m_endpoints;
    Clock m_clock;
    std::optional<AuthTokens> m_tokens;
    quint64 m_session = 0;              // bumped by every sign-in and sign-out
    std::shared_ptr<Refresh> m_refresh; // the refresh in flight, if any
    FailureLog m_failures;
};

} // namespace ringlore
