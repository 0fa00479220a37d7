/*
 * Runs Google's installed-app sign-in and reduces its outcome to an ID token and an unverified
 * email. idToken makes the PKCE verifier and a random state, starts a LoopbackRedirect listener,
 * builds the authorization URL and opens the browser, then awaits the redirect. The code that
 * comes back goes to exchangeCode, which posts the form to the token endpoint through exchange and
 * reads the token from the body. Failures with a known cause are logged and thrown as
 * Failure::failed; a redirect without code or error, a cancel or a timeout becomes
 * Failure::cancelled. m_waiting links the running sign-in to cancel().
 */
#include "account/GoogleSignIn.h"

#include "account/AccountLog.h"
#include "account/HttpExchange.h"
#include "account/LoopbackRedirect.h"
#include "account/SignInCrypto.h"
#include "platform/BuildConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTextBoundaryFinder>

namespace ringlore {

namespace {

// PKCE's unreserved characters; the state is drawn from the same set.
constexpr QStringView unreserved =
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
constexpr int stateLength = 32;

// The maximal runs between separators, empty ones dropped; characters are whole
// user-perceived characters, so a separator followed by a combining mark is none.
QStringList splitAt(const QString& text, QChar separator)
{
    QStringList pieces;
    QString run;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Because characters are whole graphemes, a dot followed by a combining mark forms one
    // two-unit character and stays in the run. Two dots in a row, as in "a..b", leave an empty run
    // that is dropped, giving ["a", "b"].
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QStringView character = QStringView(text).sliced(start, end - start);
        start = end;
        if (character.size() != 1 || character.front() != separator) {
            run += character;
        } else if (!run.isEmpty()) {
            pieces.append(run);
            run.clear();
        }
    }
    if (!run.isEmpty())
        pieces.append(run);
    return pieces;
}

// The token endpoint's answer read as {"id_token"?: text, "error"?: text}; std::nullopt
// when the body is not such an object or carries no ID token.
std::optional<QString> answeredIdToken(const QJsonDocument& answer)
{
    if (!answer.isObject())
        return std::nullopt;
    const QJsonObject object = answer.object();
    // Either member being present with a value that is neither text nor null rejects the whole
    // answer, even when id_token is text.
    for (const QLatin1String member : {QLatin1String("id_token"), QLatin1String("error")}) {
        const QJsonValue value = object.value(member);
        if (!value.isUndefined() && !value.isNull() && !value.isString())
            return std::nullopt;
    }
    const QJsonValue token = object.value(QLatin1String("id_token"));
    if (!token.isString())
        return std::nullopt;
    return token.toString();
}

// Logged where the cause is known; the views only word the failure.
[[noreturn]] void fail(const QString& reason)
{
    // The reason goes both to the log and into the Failure, whose what() text stays generic.
    qCWarning(lcAccount, "Google sign-in failed: %s", qUtf8Printable(reason));
    throw GoogleSignIn::Failure::failed(reason);
}

} // namespace

GoogleOAuthClient GoogleOAuthClient::fromBuild()
{
    return {QString::fromUtf8(build::googleClientId), QString::fromUtf8(build::googleClientSecret),
            QUrl(QString::fromUtf8(build::googleAuthUrl)),
            QUrl(QString::fromUtf8(build::googleTokenUrl))};
}

GoogleSignIn::Failure::Failure(Kind kind, QString reason)
    : std::runtime_error("Google sign-in failed"), m_kind(kind), m_reason(std::move(reason))
{
}

GoogleSignIn::Failure GoogleSignIn::Failure::failed(const QString& reason)
{
    return Failure(Kind::Failed, reason);
}

GoogleSignIn::Failure GoogleSignIn::Failure::cancelled()
{
    return Failure(Kind::Cancelled, {});
}

GoogleSignIn::GoogleSignIn(QNetworkAccessManager& network, BrowserOpener openBrowser,
                           GoogleOAuthClient client, std::chrono::milliseconds timeout)
    : m_network(network), m_openBrowser(std::move(openBrowser)), m_client(std::move(client)),
      m_timeout(timeout)
{
}

QCoro::Task<GoogleSignIn::Result> GoogleSignIn::idToken()
{
    const QString verifier = makeVerifier(verifierLength);
    const QString state = randomText(unreserved, stateLength);
    LoopbackRedirect redirect(state, m_timeout);
    // The listener must be up before the URL is built, because the redirect URI is read from it.
    if (!redirect.listen())
        fail(QStringLiteral("session did not start"));
    const QString redirectUri = redirect.redirectUri();
    const QUrl url = authorizationUrl(m_client, redirectUri, codeChallenge(verifier), state);
    if (!url.isValid())
        fail(QStringLiteral("bad auth URL"));
    // A sign-in still waiting is cancelled before this one takes m_waiting. m_waiting is a
    // QPointer, so it becomes null once this redirect object is destroyed when the call ends.
    cancel();
    m_waiting = &redirect;
    // If the browser cannot be opened, fail() throws and the listener is destroyed with the frame.
    if (!m_openBrowser(url))
        fail(QStringLiteral("session did not start"));

    // An empty result means no redirect came: the wait was cancelled or it timed out.
    const std::optional<QUrl> callback = co_await redirect.callback();
    if (!callback)
        throw Failure::cancelled();
    const std::optional<QString> code = firstQueryValue(*callback, u"code");
    // An error in the redirect fails with that reason; with neither a code nor an error, the
    // sign-in counts as cancelled.
    if (!code) {
        if (const std::optional<QString> error = callbackError(*callback))
            fail(*error);
        throw Failure::cancelled();
    }
    const QString idToken = co_await exchangeCode(*code, verifier, redirectUri);
    // The email is read from the token without verifying it, and it may be absent.
    co_return Result{idToken, emailFromIdToken(idToken)};
}

void GoogleSignIn::cancel()
{
    if (m_waiting)
        m_waiting->cancel();
}

QString GoogleSignIn::makeVerifier(int length)
{
    return randomText(unreserved, length);
}

QString GoogleSignIn::codeChallenge(const QString& verifier)
{
    // The challenge is the unpadded Base64url of SHA-256 over the verifier's UTF-8 bytes: the
    // 32-byte digest gives 43 characters.
    return QString::fromLatin1(
        sha256(verifier.toUtf8())
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QUrl GoogleSignIn::authorizationUrl(const GoogleOAuthClient& client, const QString& redirectUri,
                                    const QString& challenge, const QString& state)
{
    const QList<std::pair<QString, QString>> items{
        {QStringLiteral("client_id"), client.clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("openid email profile")},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("prompt"), QStringLiteral("select_account")},
        {QStringLiteral("state"), state},
    };
    QUrl url = client.authorizationEndpoint;
    // StrictMode takes the already percent-encoded query as it is; characters it rejects make the
    // URL invalid.
    url.setQuery(formEncoded(items), QUrl::StrictMode);
    // An endpoint without a host, or a query that made the URL invalid, gives an empty QUrl, which
    // idToken reports as a bad auth URL.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url;
}

std::optional<QString> GoogleSignIn::callbackError(const QUrl& callback)
{
    return firstQueryValue(callback, u"error");
}

QCoro::Task<QString> GoogleSignIn::exchangeCode(QString code, QString verifier, QString redirectUri)
{
    const QList<std::pair<QString, QString>> pairs{
        {QStringLiteral("client_id"), m_client.clientId},
        {QStringLiteral("client_secret"), m_client.clientSecret},
        {QStringLiteral("code"), code},
        {QStringLiteral("code_verifier"), verifier},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("redirect_uri"), redirectUri},
    };
    // The request gets the shared transfer timeout and the same-origin redirect policy.
    QNetworkRequest request = makeServiceRequest(m_client.tokenEndpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    const HttpAnswer answer =
        co_await exchange(m_network, request, "POST", formEncoded(pairs).toUtf8());
    // A transport failure throws with its description; any HTTP status goes on to the body check.
    if (answer.failure)
        fail(*answer.failure);

    // Only the body counts, whatever the status.
    const QJsonDocument body = QJsonDocument::fromJson(answer.body);
    if (const std::optional<QString> idToken = answeredIdToken(body))
        co_return *idToken;
    // With no token, error_description becomes the user-facing reason when it is text, and only
    // the status and error code go to the log through httpLogText.
    const QJsonValue description = body.object().value(QLatin1String("error_description"));
    const QString errorCode = body.object().value(QLatin1String("error")).toString();
    qCWarning(lcAccount, "Google sign-in failed: the code exchange answered %s",
              qUtf8Printable(httpLogText(answer.status, errorCode)));
    throw Failure::failed(description.isString() ? description.toString()
                                                 : QStringLiteral("token exchange failed"));
}

std::optional<QString> GoogleSignIn::emailFromIdToken(const QString& idToken)
{
    // The token is split at dots into header, payload and signature; fewer than two pieces means
    // there is no payload.
    const QStringList pieces = splitAt(idToken, u'.');
    if (pieces.size() < 2)
        return std::nullopt;
    QString payload = pieces[1];
    // Base64url is turned into standard Base64 and padded to a multiple of four, so a 22-character
    // payload gets two '=' signs.
    payload.replace(u'-', u'+').replace(u'_', u'/');
    while (payload.size() % 4 != 0)
        payload.append(u'=');
    const auto decoded =
        QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonValue email =
        QJsonDocument::fromJson(*decoded).object().value(QLatin1String("email"));
    if (!email.isString())
        return std::nullopt;
    return email.toString();
}

} // namespace ringlore
