/*
 * Reads and writes documents under users/<signed-in user id> through the Firestore REST API. Every
 * request goes through authorizedExchange, which fetches a valid ID token from the AuthClient,
 * sends it as a bearer header, and turns transport failures and non-2xx answers into
 * FirestoreError. listPages follows page tokens until the reader returns none, and listDocuments
 * gathers the decoded documents through it. Ids and collection names are checked before any URL is
 * built, so a bad one fails before any request is sent.
 */
#include "account/FirestoreClient.h"

#include "account/AuthClient.h"
#include "account/HttpExchange.h"
#include "account/ListedPage.h"
#include "platform/BuildConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace ringlore {

namespace {

// Counted in UTF-8 bytes: 1500 ASCII letters pass, while 751 two-byte characters (1502 bytes) do
// not.
constexpr qsizetype maxIdBytes = 1500;

void requireId(const QString& id, const char* what)
{
    // A rejected id throws before any request, worded as a bad URL.
    if (!FirestoreClient::isAcceptableId(id))
        throw FirestoreError::network(QStringLiteral("bad URL: invalid ") + QLatin1String(what));
}

// The signed-in user's id, or notSignedIn.
QString signedInUser(const AuthClient& auth)
{
    const std::optional<AuthTokens>& tokens = auth.tokens();
    // A session without a user id counts as signed out.
    if (!tokens || tokens->localId.isEmpty())
        throw FirestoreError::notSignedIn();
    requireId(tokens->localId, "user id");
    return tokens->localId;
}

// base + /v1/projects/<project>/databases/(default)/documents/users/<user>/<segments...>,
// every variable segment percent-encoded.
QUrl documentsUrl(const QUrl& base, const QString& project, const QString& user,
                  const QStringList& segments)
{
    // The base's own path is taken fully encoded and each variable segment is percent-encoded, so
    // the assembled path can be set in StrictMode as it stands.
    QString path = base.path(QUrl::FullyEncoded) + QStringLiteral("/v1/projects/") +
                   percentEncoded(project) +
                   QStringLiteral("/databases/(default)/documents/users/") + percentEncoded(user);
    for (const QString& segment : segments)
        path += u'/' + percentEncoded(segment);
    QUrl url = base;
    url.setPath(path, QUrl::StrictMode);
    // An invalid result throws here instead of being sent.
    if (!url.isValid())
        throw FirestoreError::network(QStringLiteral("bad URL"));
    return url;
}

void setQuery(QUrl& url, const QList<std::pair<QString, QString>>& items)
{
    QStringList parts;
    for (const auto& [name, value] : items)
        parts.append(percentEncoded(name) + u'=' + percentEncoded(value));
    // An empty list leaves the URL's query as it was.
    if (!parts.isEmpty())
        url.setQuery(parts.join(u'&'), QUrl::StrictMode);
}

QCoro::Task<HttpAnswer> authorizedExchange(AuthClient& auth, QNetworkAccessManager& network,
                                           QUrl url, QByteArray method, QByteArray body)
{
    // The token is fetched for each request, so a stale one is refreshed here; an AuthError from
    // this call passes through unchanged.
    const QString token = co_await auth.validIdToken();
    QNetworkRequest request = makeServiceRequest(url);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // The content type is set only when there is a body; GET sends none.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
    HttpAnswer answer = co_await exchange(network, request, method, body);
    if (answer.failure)
        throw FirestoreError::network(*answer.failure);
    if (answer.status < 200 || answer.status > 299)
        throw FirestoreClient::errorForResponse(answer.body, answer.status);
    co_return answer;
}

bool holdsNonFinite(const PlainValue& value)
{
    // Walks lists and maps to any depth; an empty list entry holds nothing to check.
    if (const double* d = value.asDouble())
        return !std::isfinite(*d);
    if (const PlainValue::List* list = value.asList())
        return std::any_of(list->begin(), list->end(),
                           [](const auto& entry) { return entry && holdsNonFinite(*entry); });
    if (const PlainValue::Map* map = value.asMap())
        return std::any_of(map->begin(), map->end(),
                           [](const auto& entry) { return holdsNonFinite(entry.second); });
    return false;
}

QByteArray patchBody(const PlainValue::Map& fields)
{
    // JSON has no form for NaN or the infinities.
    if (std::any_of(fields.begin(), fields.end(),
                    [](const auto& entry) { return holdsNonFinite(entry.second); }))
        throw JsonError(QStringLiteral("A field holds a number that JSON cannot represent."));
    QJsonObject encoded;
    for (const auto& [key, value] : fields)
        encoded.insert(key, FirestoreClient::encodeValue(value));
    // The body is {"fields": {...}}, with each value encoded by encodeValue.
    return QJsonDocument(QJsonObject{{QStringLiteral("fields"), encoded}})
        .toJson(QJsonDocument::Compact);
}

// A page's documents decoded whole, as listDocuments keeps them.
QCoro::Task<std::optional<QString>> readDocuments(QByteArray body, std::vector<FirestoreDoc>* docs)
{
    // Appends this page's documents to *docs and returns the next page token, if any, as the
    // PageReader contract needs.
    co_return ListedPage::readDocuments(body, *docs);
}

} // namespace

bool FirestoreClient::isAcceptableId(const QString& id)
{
    // Rejects the empty id, "." and "..", and any id containing a slash, which would change the
    // path.
    if (id.isEmpty() || id == u"." || id == u".." || id.contains(u'/'))
        return false;
    // Refuses ids shaped like __name__; the size check lets "__" and "___" through, while "____"
    // is refused.
    if (id.size() >= 4 && id.startsWith(u"__") && id.endsWith(u"__"))
        return false;
    return id.toUtf8().size() <= maxIdBytes;
}

QUrl FirestoreClient::defaultBaseUrl()
{
    const QByteArray emulatorHost = qgetenv("FIRESTORE_EMULATOR_HOST");
    // The emulator host is reached over plain http, as for the auth emulator.
    if (!emulatorHost.isEmpty())
        return QUrl(QStringLiteral("http://") + QString::fromUtf8(emulatorHost));
    return QUrl(QString::fromUtf8(build::firestoreHost));
}

QString FirestoreClient::defaultProject()
{
    return QString::fromUtf8(build::firestoreProjectId);
}

FirestoreClient::FirestoreClient(AuthClient& auth, QNetworkAccessManager& network, QUrl baseUrl,
                                 QString project)
    : m_auth(auth), m_network(network), m_baseUrl(std::move(baseUrl)), m_project(std::move(project))
{
}

// The coroutines below copy what they need from the client before their first suspension.

QCoro::Task<void> FirestoreClient::listPages(QString collection, PageReader readPage)
{
    AuthClient& auth = m_auth;
    QNetworkAccessManager& network = m_network;
    // signedInUser and requireId throw before any request; collectionUrl is built once, and each
    // page changes only its query.
    const QString user = signedInUser(auth);
    requireId(collection, "collection name");
    const QUrl collectionUrl = documentsUrl(m_baseUrl, m_project, user, {collection});

    std::optional<QString> pageToken;
    do {
        QList<std::pair<QString, QString>> query{
            {QStringLiteral("pageSize"), QStringLiteral("300")}};
        if (pageToken)
            query.append({QStringLiteral("pageToken"), *pageToken});
        QUrl url = collectionUrl;
        setQuery(url, query);
        HttpAnswer answer = co_await authorizedExchange(auth, network, url, "GET", {});
        // The reader decodes the page and returns the next page token; nullopt ends the loop.
        std::optional<QString> next = co_await readPage(std::move(answer.body));
        pageToken = std::move(next);
    } while (pageToken);
}

QCoro::Task<std::vector<FirestoreDoc>> FirestoreClient::listDocuments(QString collection)
{
    std::vector<FirestoreDoc> docs;
    // docs is captured by reference; it lives in this coroutine's frame, which stays alive while
    // listPages is awaited.
    PageReader intoDocs = [&docs](QByteArray body) {
        return readDocuments(std::move(body), &docs);
    };
    co_await listPages(std::move(collection), std::move(intoDocs));
    co_return docs;
}

QCoro::Task<> FirestoreClient::patchDocument(QString collection, QString id, PlainValue::Map fields,
                                             std::optional<QStringList> updateMask,
                                             bool mustNotExist)
{
    AuthClient& auth = m_auth;
    QNetworkAccessManager& network = m_network;
    const QString user = signedInUser(auth);
    requireId(collection, "collection name");
    requireId(id, "document id");
    QUrl url = documentsUrl(m_baseUrl, m_project, user, {collection, id});

    QList<std::pair<QString, QString>> query;
    // Each mask path becomes its own item, so ["a", "b.c"] gives
    // updateMask.fieldPaths=a&updateMask.fieldPaths=b.c.
    for (const QString& path : updateMask.value_or(QStringList()))
        query.append({QStringLiteral("updateMask.fieldPaths"), path});
    // Left unconditional, a masked write of a document deleted meanwhile would create a new
    // one holding the masked fields alone.
    if (mustNotExist)
        query.append({QStringLiteral("currentDocument.exists"), QStringLiteral("false")});
    else if (updateMask && !updateMask->isEmpty())
        query.append({QStringLiteral("currentDocument.exists"), QStringLiteral("true")});
    setQuery(url, query);

    // patchBody throws JsonError for NaN or an infinity before any token is fetched or anything is
    // sent.
    const QByteArray body = patchBody(fields);
    co_await authorizedExchange(auth, network, url, "PATCH", body);
}

QCoro::Task<bool> FirestoreClient::createDocumentIfAbsent(QString collection, QString id,
                                                          PlainValue::Map fields)
{
    bool existed = false;
    try {
        // mustNotExist adds currentDocument.exists=false, so a document that is already there
        // fails the write instead of being overwritten.
        co_await patchDocument(std::move(collection), std::move(id), std::move(fields),
                               std::nullopt, true);
    } catch (const FirestoreError& error) {
        // Only an HTTP error whose message mentions "already exists" counts as the document being
        // there; every other failure is rethrown. The result is true only when this call created
        // the document.
        existed = error.kind() == FirestoreError::Kind::Http &&
                  error.message().toLower().contains(QLatin1String("already exists"));
        if (!existed)
            throw;
    }
    co_return !existed;
}

FirestoreError FirestoreClient::errorForResponse(const QByteArray& body, int status)
{
    const std::optional<QString> message = serviceMessage(body);
    const QString code = serviceCode(body);
    // 401 and 403 are Denied, worded by the service's message, or by "HTTP 403" when the service
    // gave none.
    if (status == 401 || status == 403)
        return FirestoreError::denied(
            status, message.value_or(QStringLiteral("HTTP ") + QString::number(status)), code);
    const QString text = message.value_or(QStringLiteral("unknown error"));
    // Only Firestore's own verdict says the document is missing: a 404 may also come from a
    // proxy or from the HTTP layer refusing the request.
    if (status == 404 && serviceStatus(body) == u"NOT_FOUND")
        return FirestoreError::notFound(text, code);
    // Every other status, including a 404 without Firestore's NOT_FOUND verdict, is a plain Http
    // error carrying the message or "unknown error".
    return FirestoreError::http(status, text, code);
}

} // namespace ringlore
