/*
 * Talks to the identity service's REST endpoints. Password and provider sign-ins post JSON,
 * storeSession keeps the answer's tokens in memory and in the secret store, and validIdToken hands
 * out the ID token, refreshing it through the token endpoint when it is stale. Every request goes
 * through post, which logs each failure and turns it into an AuthError. m_session counts sign-ins
 * and sign-outs, so a refresh that ends after the session changed cannot overwrite the newer
 * tokens; callers that find the token stale at the same time await one shared Refresh.
 */
#include "account/AuthClient.h"

#include "account/AccountLog.h"
#include "account/AuthError.h"
#include "account/DecimalText.h"
#include "account/HttpExchange.h"
#include "platform/BuildConfig.h"
#include "platform/SecretStore.h"
#include "platform/Settings.h"

#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace ringlore {

namespace {

// Sent as requestUri with every provider sign-in; the provider's own token travels in postBody.
const QString idpRequestUri = QStringLiteral("http://localhost");
const QString appleProviderId = QStringLiteral("apple.com");
const QString googleProviderId = QStringLiteral("google.com");
const QString signInPurpose = QStringLiteral("Sign-in");
const QString refreshPurpose = QStringLiteral("Token refresh");

// Service messages meaning the credentials or the session are no longer good; mapError turns each
// into InvalidCredentials rather than a Server error carrying the message.
const QStringList invalidCredentialMessages = {
    QStringLiteral("INVALID_PASSWORD"),
    QStringLiteral("EMAIL_NOT_FOUND"),
    QStringLiteral("INVALID_LOGIN_CREDENTIALS"),
    QStringLiteral("USER_DISABLED"),
    QStringLiteral("TOKEN_EXPIRED"),
    QStringLiteral("INVALID_REFRESH_TOKEN"),
    QStringLiteral("USER_NOT_FOUND"),
    QStringLiteral("INVALID_ID_TOKEN"),
};

// Lifetimes beyond this are cut to it, so the date arithmetic cannot overflow; such a token
// stays fresh (or stale) for centuries either way.
constexpr qint64 maxLifetimeSeconds = 100'000'000'000;

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The service's lifetime text in seconds; empty or unreadable text counts as an hour.
qint64 lifetimeSeconds(const QString& text)
{
    // "3600" gives 3600, while "" and "1h" both fall back to 3600; "-5" stays -5, because the
    // clamp only bounds the value to ±1e11.
    const qint64 seconds = parseDecimalInteger(text).value_or(3600);
    return std::clamp(seconds, -maxLifetimeSeconds, maxLifetimeSeconds);
}

// Judges the service's message first and the status second. A known credential message, or HTTP
// 400 or 401, is InvalidCredentials; any other message or status is a Server error. Status is
// nullopt when a 2xx answer held no usable data.
AuthError mapError(const QByteArray& body, std::optional<int> status)
{
    if (const std::optional<QString> message = serviceMessage(body)) {
        if (invalidCredentialMessages.contains(*message))
            return AuthError::invalidCredentials();
        return AuthError::server(*message);
    }
    if (!status)
        return AuthError::server(QStringLiteral("unknown error"));
    if (*status == 400 || *status == 401)
        return AuthError::invalidCredentials();
    return AuthError::server(QStringLiteral("HTTP ") + QString::number(*status));
}

// The named members when every one of them is text; std::nullopt otherwise.
std::optional<QStringList> textMembers(const QByteArray& body, const QStringList& names)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    // The values keep the order of names, so callers index them by position.
    QStringList values;
    for (const QString& name : names) {
        const QJsonValue v = doc.object().value(name);
        if (!v.isString())
            return std::nullopt;
        values.append(v.toString());
    }
    return values;
}

} // namespace

// One token refresh that every caller finding the token stale at the same time awaits.
struct AuthClient::Refresh {
    explicit Refresh(quint64 s) : session(s) {}
    quint64 session; // the session it refreshes
    // Finished once the refresh ends, on success or failure, so every awaiting caller resumes.
    QPromise<void> done;
    // Set on success; on failure, error holds the exception instead.
    std::optional<AuthTokens> result;
    std::exception_ptr error;
};

AuthEndpoints AuthEndpoints::fromBuild()
{
    const QString apiKey = QString::fromUtf8(build::firebaseApiKey);
    const QByteArray emulatorHost = qgetenv("FIREBASE_AUTH_EMULATOR_HOST");
    // An emulator host, when set, takes over both services but keeps the build's API key.
    if (!emulatorHost.isEmpty())
        return emulator(QUrl(QStringLiteral("http://") + QString::fromUtf8(emulatorHost)), apiKey);
    return {QUrl(QString::fromUtf8(build::authHost)), QUrl(QString::fromUtf8(build::tokenHost)),
            apiKey};
}

AuthEndpoints AuthEndpoints::emulator(const QUrl& base, const QString& apiKey)
{
    // The emulator serves both services under their public host names as path prefixes.
    QUrl identity = base;
    identity.setPath(base.path() + QStringLiteral("/identitytoolkit.googleapis.com"));
    QUrl token = base;
    token.setPath(base.path() + QStringLiteral("/securetoken.googleapis.com"));
    return {identity, token, apiKey};
}

AuthClient::AuthClient(QNetworkAccessManager& network, SecretStore& secrets, Settings& settings,
                       AuthEndpoints endpoints, Clock clock, QObject* parent)
    : QObject(parent), m_network(network), m_secrets(secrets), m_settings(settings),
      m_endpoints(std::move(endpoints)), m_clock(std::move(clock)), m_failures(lcAccount)
{
    // Reads the stored session once; a keyring error, or stored JSON that fromJson rejects, leaves
    // the client signed out.
    loadTokens();
}

AuthClient::~AuthClient() = default;

QDateTime AuthClient::now() const
{
    // A clock given to the constructor replaces the system's UTC time.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

QUrl AuthClient::endpoint(const QUrl& base, const QString& path) const
{
    QUrl url = base;
    url.setPath(base.path() + path);
    // Replaces any query the base had with key=<percent-encoded apiKey>; StrictMode keeps that
    // encoded text as given.
    url.setQuery(QStringLiteral("key=") + percentEncoded(m_endpoints.apiKey), QUrl::StrictMode);
    return url;
}

QCoro::Task<> AuthClient::signIn(QString email, QString password)
{
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("returnSecureToken"), true}};
    const QUrl url =
        endpoint(m_endpoints.identityBase, QStringLiteral("/v1/accounts:signInWithPassword"));
    const QByteArray answer = co_await post(signInPurpose, url, compact(body));
    storeSession(answer);
    // The e-mail is saved only after post and storeSession both accepted the answer.
    m_settings.setValue(accountEmailKey, email);
    emit tokensChanged();
}

QCoro::Task<> AuthClient::signInWithApple(QString idToken, std::optional<QString> email,
                                          QString nonce)
{
    FormPairs pairs{{QStringLiteral("id_token"), idToken},
                    {QStringLiteral("providerId"), appleProviderId},
                    {QStringLiteral("nonce"), nonce}};
    co_await signInWithIdp(std::move(pairs));
    // The Apple sheet may give no e-mail; "Apple ID" is stored under the e-mail key instead.
    m_settings.setValue(accountEmailKey, email.value_or(QStringLiteral("Apple ID")));
    emit tokensChanged();
}

QCoro::Task<> AuthClient::signInWithGoogle(QString idToken, std::optional<QString> email)
{
    FormPairs pairs{{QStringLiteral("id_token"), idToken},
                    {QStringLiteral("providerId"), googleProviderId}};
    co_await signInWithIdp(std::move(pairs));
    m_settings.setValue(accountEmailKey, email.value_or(QStringLiteral("Google")));
    emit tokensChanged();
}

QCoro::Task<> AuthClient::signInWithIdp(FormPairs pairs)
{
    const QJsonObject body{{QStringLiteral("requestUri"), idpRequestUri},
                           {QStringLiteral("postBody"), formEncoded(pairs)},
                           {QStringLiteral("returnSecureToken"), true}};
    const QUrl url =
        endpoint(m_endpoints.identityBase, QStringLiteral("/v1/accounts:signInWithIdp"));
    const QByteArray answer = co_await post(signInPurpose, url, compact(body));
    storeSession(answer);
}

QCoro::Task<QByteArray> AuthClient::post(QString purpose, QUrl url, QByteArray body)
{
    QNetworkRequest request = makeServiceRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const HttpAnswer answer = co_await exchange(m_network, request, "POST", body);
    if (answer.failure) {
        m_failures.failed(purpose + QStringLiteral(" failed: network: ") + *answer.failure);
        throw AuthError::network(*answer.failure);
    }
    // Any status outside 200-299 is logged with only its status and the service's code, then
    // mapped to an AuthError; each good answer is reported to the failure log as a success.
    if (answer.status < 200 || answer.status > 299) {
        m_failures.failed(purpose + QStringLiteral(" failed: ") +
                          httpLogText(answer.status, serviceCode(answer.body)));
        throw mapError(answer.body, answer.status);
    }
    m_failures.succeeded();
    // Copied into a const local for the same reason as in validIdToken.
    const QByteArray answerBody = answer.body;
    co_return answerBody;
}

void AuthClient::storeSession(const QByteArray& body)
{
    const std::optional<QStringList> members =
        textMembers(body, {QStringLiteral("idToken"), QStringLiteral("refreshToken"),
                           QStringLiteral("localId"), QStringLiteral("expiresIn")});
    if (!members) {
        m_failures.failed(signInPurpose + QStringLiteral(" failed: the answer holds no session"));
        // With no status given, a 2xx answer lacking the four members is mapped by its service
        // message alone, or else "unknown error".
        throw mapError(body, std::nullopt);
    }
    const qint64 lifetime = lifetimeSeconds(members->at(3));
    ++m_session; // a refresh still running for the old session is dropped
    m_tokens = AuthTokens{members->at(0), members->at(1), members->at(2),
                          now().addSecs(std::max<qint64>(lifetime - 60, 60))};
    keychainSave();
}

QCoro::Task<QString> AuthClient::validIdToken()
{
    // Loops so that, when a refresh ends for a session that has since changed, the current tokens
    // are looked at afresh.
    for (;;) {
        if (!m_tokens)
            throw AuthError::invalidCredentials();
        if (now() < m_tokens->expiresAt) {
            // A copy: QCoro's return_value moves from any non-const lvalue it is given.
            const QString token = m_tokens->idToken;
            co_return token;
        }

        std::shared_ptr<Refresh> flight = m_refresh;
        // Joins a running refresh only if it belongs to the current session; otherwise this caller
        // starts a new one, which replaces m_refresh.
        if (flight && flight->session == m_session) {
            const QFuture<void> done = flight->done.future();
            co_await done;
        } else {
            flight = std::make_shared<Refresh>(m_session);
            m_refresh = flight;
            // refreshSession catches every failure into flight, so this caller and every joiner
            // read the same outcome below.
            co_await refreshSession(flight, *m_tokens);
        }
        // A session replaced or ended while the refresh ran: answer for the current one.
        if (flight->session != m_session)
            continue;
        // A failed refresh reaches every waiter as the same exception.
        if (flight->error)
            std::rethrow_exception(flight->error);
        const QString token = flight->result->idToken;
        co_return token;
    }
}

QCoro::Task<> AuthClient::refreshSession(std::shared_ptr<Refresh> flight, AuthTokens current)
{
    // Started before the first suspension, so callers joining meanwhile await a running future.
    flight->done.start();
    try {
        AuthTokens fresh = co_await refresh(std::move(current));
        flight->result = std::move(fresh);
    } catch (...) {
        flight->error = std::current_exception();
    }
    // Cleared only if no newer refresh replaced it, so a later flight stays joinable.
    if (m_refresh == flight)
        m_refresh.reset();
    // Tokens refreshed for a replaced or ended session are dropped; only the current session's
    // tokens are saved and announced.
    if (flight->result && flight->session == m_session) {
        m_tokens = flight->result;
        keychainSave();
        emit tokensChanged();
    }
    // Finished last, after m_tokens is updated, so resumed callers see the new tokens.
    flight->done.finish();
}

QCoro::Task<AuthTokens> AuthClient::refresh(AuthTokens current)
{
    const QJsonObject body{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                           {QStringLiteral("refresh_token"), current.refreshToken}};
    const QUrl url = endpoint(m_endpoints.tokenBase, QStringLiteral("/v1/token"));
    const QByteArray answer = co_await post(refreshPurpose, url, compact(body));
    const std::optional<QStringList> members =
        textMembers(answer, {QStringLiteral("access_token"), QStringLiteral("expires_in"),
                             QStringLiteral("id_token"), QStringLiteral("user_id")});
    if (!members) {
        m_failures.failed(refreshPurpose + QStringLiteral(" failed: the answer holds no tokens"));
        throw mapError(answer, std::nullopt);
    }
    const qint64 lifetime = lifetimeSeconds(members->at(1));
    // The refresh token is kept from current; id_token becomes the ID token and user_id the
    // localId. access_token must be present but is not kept. The expiry is the lifetime minus 60
    // with no lower bound: an expires_in of "3600" gives now+3540.
    co_return AuthTokens{members->at(2), current.refreshToken, members->at(3),
                         now().addSecs(lifetime - 60)};
}

void AuthClient::signOut()
{
    // Bumping the session first makes any refresh still running drop its result.
    ++m_session;
    m_tokens.reset();
    try {
        m_secrets.remove(keyringService, keyringAccount);
    } catch (const SecretStoreError&) {
        // The item stays and loads again at the next start.
    }
    m_settings.remove(accountEmailKey);
    emit tokensChanged();
}

void AuthClient::loadTokens()
{
    try {
        if (const std::optional<QByteArray> bytes = m_secrets.load(keyringService, keyringAccount))
            m_tokens = AuthTokens::fromJson(*bytes);
    } catch (const SecretStoreError&) {
        // No keyring reads as nothing stored.
    }
}

void AuthClient::keychainSave()
{
    try {
        // Called only right after m_tokens was given a session, by storeSession and
        // refreshSession.
        m_secrets.store(keyringService, keyringAccount, m_tokens->toJson());
    } catch (const SecretStoreError&) {
        // The session stays valid in memory for this run.
    }
}

} // namespace ringlore
