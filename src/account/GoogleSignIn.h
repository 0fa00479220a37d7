#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class QNetworkAccessManager;

namespace ringlore {

class LoopbackRedirect;

// This app as a Google OAuth 2.0 installed-app client, and Google's two endpoints.
struct GoogleOAuthClient {
    QString clientId;
    QString clientSecret; // what Google issues a desktop client; never logged or shown
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;

    static GoogleOAuthClient fromBuild();
};

// Obtains a Google ID token by the authorization-code flow with PKCE (S256): the system
// browser shows Google's sign-in, the redirect comes back to a one-shot loopback listener,
// and the code is exchanged for the tokens. Runs on the main thread.
class GoogleSignIn {
public:
    class Failure : public std::runtime_error {
    public:
        enum class Kind { Failed, Cancelled };

        static Failure failed(const QString& reason);
        static Failure cancelled();

        Kind kind() const { return m_kind; }
        QString reason() const { return m_reason; } // empty for Cancelled

    private:
        Failure(Kind kind, QString reason);

        Kind m_kind;
        QString m_reason;
    };

    struct Result {
        QString idToken;
        std::optional<QString> email; // for display only: the token is not verified here
    };

    // Opens the URL in the system browser; false when it could not.
    using BrowserOpener = std::function<bool(const QUrl&)>;

    static constexpr int verifierLength = 64;
    static constexpr std::chrono::minutes defaultTimeout{5};

    // The network manager must outlive this object.
    GoogleSignIn(QNetworkAccessManager& network, BrowserOpener openBrowser,
                 GoogleOAuthClient client = GoogleOAuthClient::fromBuild(),
                 std::chrono::milliseconds timeout = defaultTimeout);

    // Throws Failure: Cancelled when the redirect brought neither code nor error, when the
    // user gave up (cancel()) or when no redirect came in time. A new sign-in cancels the
    // one still waiting. This object must outlive the call.
    QCoro::Task<Result> idToken();
    void cancel();

    // PKCE: length characters of the unreserved set, and the Base64url (unpadded) SHA-256.
    static QString makeVerifier(int length);
    static QString codeChallenge(const QString& verifier);
    // Google's authorization address for this sign-in; invalid when none can be formed.
    static QUrl authorizationUrl(const GoogleOAuthClient& client, const QString& redirectUri,
                                 const QString& challenge, const QString& state);
    // The redirect's "error" value, when it has one.
    static std::optional<QString> callbackError(const QUrl& callback);
    // Trades the code for the ID token. Throws Failure.
    QCoro::Task<QString> exchangeCode(QString code, QString verifier, QString redirectUri);
    // The "email" claim of the token's payload, unverified.
    static std::optional<QString> emailFromIdToken(const QString& idToken);

private:
    QNetworkAccessManager& m_network;
    BrowserOpener m_openBrowser;
    GoogleOAuthClient m_client;
    std::chrono::milliseconds m_timeout;
    QPointer<LoopbackRedirect> m_waiting;
};

} // namespace ringlore
