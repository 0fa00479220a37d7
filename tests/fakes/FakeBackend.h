#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace ringlore::test {

// One request as the fake backend received it.
struct FakeRequest {
    QByteArray method;
    QByteArray target;                        // request target as sent (encoded path and query)
    QStringList pathSegments;                 // the path split at "/", each segment decoded
    QList<std::pair<QString, QString>> query; // decoded items; "+" reads as a space
    QMap<QByteArray, QByteArray> headers;     // lower-case names
    QByteArray body;

    QByteArray encodedPath() const;                               // the target up to "?"
    QByteArray encodedQuery() const;                              // the text after "?", or empty
    std::optional<QString> queryValue(const QString& name) const; // the first item so named
    QStringList queryValues(const QString& name) const;
};

// The body of an error answer that carries only a message, as the services send it.
QByteArray errorBody(const QString& message);

// A scripted misbehaviour for one request (or a run of them).
struct FakeFault {
    int status = 0;  // when non-zero: answer with this status and body instead of serving
    QByteArray body; // sent as is, JSON or not
    std::chrono::milliseconds delay{0}; // answer only after this long
    bool hold = false;                  // answer only when releaseHeld() is called
    bool dropConnection = false;        // close the connection without any answer
    int times = 1;                      // how many consecutive requests it applies to

    static FakeFault answer(int status, QByteArray body = {});
    static FakeFault dropped(); // Qt resends a dropped request once: repeated(2) fails it
    static FakeFault held();    // served as usual, answered on releaseHeld()
    static FakeFault delayed(std::chrono::milliseconds delay);
    FakeFault& holding();
    FakeFault& repeated(int count);
};

// A loopback HTTP server that speaks the identity service (password and identity-provider
// sign-in, token refresh), Google's OAuth endpoints and the Firestore documents endpoints (list
// with pages, PATCH with update masks and preconditions) for documents kept in memory per user. The
// paths are served both bare and under the emulator's host prefixes, so the clients reach it
// through injected base URLs or through FIREBASE_AUTH_EMULATOR_HOST/FIRESTORE_EMULATOR_HOST.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    struct Session {
        QString idToken;
        QString refreshToken;
        QString localId;
    };

    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:<port>

    // The key every identity request must carry as "key"; empty accepts any non-empty key.
    void setApiKey(const QString& key) { m_apiKey = key; }
    QString apiKey() const { return m_apiKey; }

    // Accounts. addAccount returns the account's user id (a fresh one when none is given).
    QString addAccount(const QString& email, const QString& password, QString localId = {});
    void addIdpToken(const QString& providerId, const QString& idToken, const QString& localId,
                     const QString& email = {});
    // Google's OAuth endpoints. "/o/oauth2/v2/auth" sends the browser back to the request's
    // loopback redirect_uri with its state and a code for the Google user set here, or with
    // error=access_denied after refuseGoogleConsent(). "/token" trades such a code once, with
    // the PKCE verifier of its challenge, for an ID token that signInWithIdp accepts for that
    // user and whose payload holds the e-mail when one is given; else invalid_grant.
    void setGoogleUser(const QString& localId, const QString& email = {});
    void refuseGoogleConsent() { m_googleConsent = false; }

    // Tokens as a sign-in would issue them, for tests that start signed in.
    Session mintSession(const QString& localId);
    // The lifetime text of every sign-in ("expiresIn") and refresh ("expires_in").
    void setTokenLifetime(const QString& seconds) { m_lifetime = seconds; }
    // Makes every ID token issued so far invalid (as after expiry); refresh tokens stay valid.
    void expireIdTokens();

    // Documents, with their fields as Firestore typed values.
    void putDocument(const QString& localId, const QString& collection, const QString& id,
                     const QJsonObject& fields);
    // Deletes the document outright, as another device may.
    void removeDocument(const QString& localId, const QString& collection, const QString& id);
    std::optional<QJsonObject> document(const QString& localId, const QString& collection,
                                        const QString& id) const;
    QStringList documentIds(const QString& localId, const QString& collection) const;

    // Faults. requestNumber counts every request received, from 1.
    void scriptFault(int requestNumber, FakeFault fault);
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }

    const std::vector<FakeRequest>& requests() const { return m_log; }
    int requestCount() const { return int(m_log.size()); }

private:
    struct Response {
        Response(int s = 200, QByteArray b = {}, QByteArray l = {})
            : status(s), body(std::move(b)), location(std::move(l))
        {
        }
        int status;
        QByteArray body;
        QByteArray location; // sent as the Location header when set
    };
    struct GoogleGrant {
        QString clientId;
        QString redirectUri;
        QString challenge;
    };
    struct Document {
        QJsonObject fields;
        QString createTime;
        QString updateTime;
    };
    using Collection = std::map<QString, Document>;
    struct Connection;
    struct Held {
        QPointer<QTcpSocket> socket;
        std::optional<Response> response; // none: drop the connection
    };

    void acceptConnections();
    void readRequests(Connection& connection);
    void dispatch(QTcpSocket* socket, FakeRequest request);
    Response serve(const FakeRequest& request);
    Response signInWithPassword(const FakeRequest& request);
    Response signInWithIdp(const FakeRequest& request);
    Response refreshToken(const FakeRequest& request);
    Response googleAuthorize(const FakeRequest& request);
    Response googleToken(const FakeRequest& request);
    Response listDocuments(const FakeRequest& request, const QString& user,
                           const QString& collection);
    Response patchDocument(const FakeRequest& request, const QString& user,
                           const QString& collection, const QString& id);
    std::optional<Response> checkBearer(const FakeRequest& request, const QString& user) const;
    QJsonObject sessionAnswer(const QString& localId);
    static QString documentName(const QStringList& pathSegments);
    QString nextTimestamp();
    static void send(QTcpSocket* socket, const Response& response);

    QTcpServer* m_server;
    std::vector<std::unique_ptr<Connection>> m_connections;
    QString m_apiKey = QStringLiteral("fake-api-key");
    QString m_lifetime = QStringLiteral("3600");
    QMap<QString, std::pair<QString, QString>> m_passwords; // email -> (password, localId)
    QMap<std::pair<QString, QString>, std::pair<QString, QString>> m_idpTokens; // -> (id, email)
    QMap<QString, QString> m_idTokens;      // ID token -> user id
    QMap<QString, QString> m_refreshTokens; // refresh token -> user id
    std::map<QString, std::map<QString, Collection>> m_documents;
    std::pair<QString, QString> m_googleUser; // (user id, e-mail)
    bool m_googleConsent = true;
    QMap<QString, GoogleGrant> m_googleCodes; // issued and not yet traded
    std::map<int, FakeFault> m_faults;
    std::vector<Held> m_held;
    std::vector<FakeRequest> m_log;
    int m_issued = 0;
    int m_clock = 0;
};

} // namespace ringlore::test
