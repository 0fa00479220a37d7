/*
 * Runs a loopback HTTP/1.1 server for tests that imitates the identity, Google OAuth and Firestore
 * document endpoints. acceptConnections keeps one buffer per socket, and readRequests cuts
 * complete requests out of it. dispatch logs each request and numbers it from 1 to look up
 * scripted faults, then serve routes it by method and path to a handler. Handlers read and change
 * in-memory maps of accounts, tokens, codes and documents, and send writes the answer. m_issued
 * numbers every token and code, and m_clock orders document timestamps, so both are shared across
 * handlers.
 */
#include "fakes/FakeBackend.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace ringlore::test {

namespace {

// A first path segment equal to one of these is dropped, so emulator-style targets such as
// "/securetoken.googleapis.com/v1/token" reach the same routes as bare ones.
const QStringList hostPrefixes = {QStringLiteral("identitytoolkit.googleapis.com"),
                                  QStringLiteral("securetoken.googleapis.com")};

// Builds the three-member error envelope; QJsonObject sorts its keys, so the body reads
// {"error":{"code":...,"message":...,"status":...}}.
QByteArray errorBody(int code, const QString& message, const QString& status)
{
    const QJsonObject error{{QStringLiteral("code"), code},
                            {QStringLiteral("message"), message},
                            {QStringLiteral("status"), status}};
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), error}})
        .toJson(QJsonDocument::Compact);
}

// Compact output has no whitespace, and keys come out in sorted order rather than insertion order.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// "+" must become a space before percent-decoding: decoding first would turn an encoded "%2B" into
// "+" and then wrongly into a space. For example, "a+b%2Bc" decodes to "a b+c".
QString formDecoded(QByteArray text)
{
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

// Empty items are skipped, so "a=1&&b=2" yields two items. Only the first "=" splits, so "x=a=b"
// yields ("x","a=b"). An item without "=" gets an empty value, and repeated names are all kept in
// order.
QList<std::pair<QString, QString>> parseForm(const QByteArray& text)
{
    QList<std::pair<QString, QString>> items;
    for (const QByteArray& item : text.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            items.append({formDecoded(item), QString()});
        else
            items.append({formDecoded(item.left(eq)), formDecoded(item.mid(eq + 1))});
    }
    return items;
}

// Returns the first item with that name; when none matches, the result is a null string, which
// compares equal to an empty one.
QString formValue(const QList<std::pair<QString, QString>>& items, const QString& name)
{
    for (const auto& [n, v] : items) {
        if (n == name)
            return v;
    }
    return {};
}

// Any status not listed gets the generic phrase "Status", because clients read the numeric code,
// not the phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// As Firestore refuses them.
bool isValidId(const QString& id)
{
    // Refuses empty ids, "." and "..", any slash, ids of four or more characters wrapped in double
    // underscores ("____" and "__x__" are refused, "___" passes), and ids over 1500 UTF-8 bytes.
    return !id.isEmpty() && id != u"." && id != u".." && !id.contains(u'/') &&
           !(id.size() >= 4 && id.startsWith(u"__") && id.endsWith(u"__")) &&
           id.toUtf8().size() <= 1500;
}

// Declared ahead because storedValue and storedFields call each other for nested arrays and maps.
QJsonObject storedFields(const QJsonObject& fields);

// A written value as Firestore keeps and lists it: an empty array or map loses its "values"
// or "fields" member, as the Cloud Firestore emulator answers {"arrayValue":{}}.
QJsonObject storedValue(const QJsonObject& value)
{
    // Each array element is normalised recursively. A missing or non-array "values" member gives
    // an empty array and so the bare {"arrayValue":{}}.
    if (value.contains(QLatin1String("arrayValue"))) {
        QJsonArray values;
        const QJsonValue written =
            value.value(QLatin1String("arrayValue")).toObject().value(QLatin1String("values"));
        for (const QJsonValue& element : written.toArray())
            values.append(storedValue(element.toObject()));
        return {
            {QStringLiteral("arrayValue"),
             values.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("values"), values}}}};
    }
    if (value.contains(QLatin1String("mapValue"))) {
        const QJsonObject fields = storedFields(value.value(QLatin1String("mapValue"))
                                                    .toObject()
                                                    .value(QLatin1String("fields"))
                                                    .toObject());
        return {
            {QStringLiteral("mapValue"),
             fields.isEmpty() ? QJsonObject() : QJsonObject{{QStringLiteral("fields"), fields}}}};
    }
    // Scalar typed values such as stringValue or integerValue are kept exactly as written.
    return value;
}

// Normalises every field; a field whose value is not a JSON object becomes an empty object.
QJsonObject storedFields(const QJsonObject& fields)
{
    QJsonObject stored;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        stored.insert(it.key(), storedValue(it.value().toObject()));
    return stored;
}

// Anchored so that it matches only tokens built by pageToken; the captured digits are the offset,
// so "pg+300/x=" gives 300.
const QRegularExpression pageTokenPattern(QStringLiteral("^pg\\+(\\d+)/x=$"));

// Holds "+", "/" and "=", so a client that does not encode them loses the token.
QString pageToken(int offset)
{
    // For example, offset 300 gives "pg+300/x=". If a client sends it unencoded, parseForm reads
    // "+" as a space, the text becomes "pg 300/x=", and listDocuments answers 400.
    return QStringLiteral("pg+%1/x=").arg(offset);
}

QByteArray base64Url(const QByteArray& bytes)
{
    // URL-safe alphabet without padding, the form used both for S256 PKCE challenges and for JWT
    // segments.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Only loopback redirects, as for a desktop client.
bool isLoopbackRedirect(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"http" && url.host() == u"127.0.0.1" && url.port() > 0;
}

} // namespace

// The public, message-only variant; the anonymous-namespace overload adds code and status.
QByteArray errorBody(const QString& message)
{
    const QJsonObject error{{QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), error}})
        .toJson(QJsonDocument::Compact);
}

QByteArray FakeRequest::encodedPath() const
{
    const qsizetype mark = target.indexOf('?');
    // Without "?", the whole target is the path.
    return mark < 0 ? target : target.left(mark);
}

QByteArray FakeRequest::encodedQuery() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

// std::nullopt tells an absent item from a present but empty one; "?pageToken=" yields an empty
// string, which the page-token pattern then rejects.
std::optional<QString> FakeRequest::queryValue(const QString& name) const
{
    for (const auto& [n, v] : query) {
        if (n == name)
            return v;
    }
    return std::nullopt;
}

// Every value in arrival order, for repeated items such as updateMask.fieldPaths.
QStringList FakeRequest::queryValues(const QString& name) const
{
    QStringList values;
    for (const auto& [n, v] : query) {
        if (n == name)
            values.append(v);
    }
    return values;
}

FakeFault FakeFault::answer(int status, QByteArray body)
{
    // Each factory starts from default members, so only the named behaviour differs. answer(0,
    // ...) has no effect, because dispatch serves normally when status is 0.
    FakeFault f;
    f.status = status;
    f.body = std::move(body);
    return f;
}

FakeFault FakeFault::dropped()
{
    FakeFault f;
    f.dropConnection = true;
    return f;
}

FakeFault FakeFault::held()
{
    FakeFault f;
    f.hold = true;
    return f;
}

FakeFault FakeFault::delayed(std::chrono::milliseconds delay)
{
    FakeFault f;
    f.delay = delay;
    return f;
}

// Chaining modifiers set flags on an existing fault, as in FakeFault::dropped().repeated(2).
FakeFault& FakeFault::holding()
{
    hold = true;
    return *this;
}

FakeFault& FakeFault::repeated(int count)
{
    times = count;
    return *this;
}

// The QPointer turns null once the socket is deleted after disconnecting. The buffer holds bytes
// that do not yet form a complete request.
struct FakeBackend::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
};

FakeBackend::FakeBackend(QObject* parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeBackend::acceptConnections);
}

// Defined here because the header only declares Connection, and destroying the unique_ptr members
// needs the complete type.
FakeBackend::~FakeBackend() = default;

bool FakeBackend::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeBackend::port() const
{
    // Reads 0 until listen has succeeded.
    return m_server->serverPort();
}

QUrl FakeBackend::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QString FakeBackend::addAccount(const QString& email, const QString& password, QString localId)
{
    if (localId.isEmpty())
        localId = QStringLiteral("user%1").arg(m_passwords.size() + 1);
    m_passwords.insert(email, {password, localId});
    return localId;
}

void FakeBackend::addIdpToken(const QString& providerId, const QString& idToken,
                              const QString& localId, const QString& email)
{
    // Keyed by (provider, token); inserting the same pair again replaces the user and e-mail.
    m_idpTokens.insert({providerId, idToken}, {localId, email});
}

void FakeBackend::setGoogleUser(const QString& localId, const QString& email)
{
    m_googleUser = {localId, email};
    // Also undoes an earlier refuseGoogleConsent().
    m_googleConsent = true;
}

FakeBackend::Session FakeBackend::mintSession(const QString& localId)
{
    // m_issued is shared with refreshes and Google codes, so numbers are unique across kinds but
    // not consecutive within one. The first mint on a fresh backend gives "fake-id-1" and
    // "fake-refresh-1".
    ++m_issued;
    Session s{QStringLiteral("fake-id-%1").arg(m_issued),
              QStringLiteral("fake-refresh-%1").arg(m_issued), localId};
    m_idTokens.insert(s.idToken, localId);
    m_refreshTokens.insert(s.refreshToken, localId);
    return s;
}

void FakeBackend::expireIdTokens()
{
    // Refresh tokens stay, so refreshToken can still issue new ID tokens, and tokens issued after
    // this call are valid.
    m_idTokens.clear();
}

void FakeBackend::putDocument(const QString& localId, const QString& collection, const QString& id,
                              const QJsonObject& fields)
{
    // Replaces the whole document, createTime included, unlike patchDocument, which keeps it.
    // Fields are stored as given, without the storedFields normalisation that PATCH applies.
    const QString time = nextTimestamp();
    m_documents[localId][collection][id] = Document{fields, time, time};
}

void FakeBackend::removeDocument(const QString& localId, const QString& collection,
                                 const QString& id)
{
    // operator[] creates empty user and collection entries when missing; erasing an absent id does
    // nothing.
    m_documents[localId][collection].erase(id);
}

std::optional<QJsonObject> FakeBackend::document(const QString& localId, const QString& collection,
                                                 const QString& id) const
{
    // Uses find at each level, so a lookup never adds entries.
    const auto user = m_documents.find(localId);
    if (user == m_documents.end())
        return std::nullopt;
    const auto coll = user->second.find(collection);
    if (coll == user->second.end())
        return std::nullopt;
    const auto doc = coll->second.find(id);
    if (doc == coll->second.end())
        return std::nullopt;
    return doc->second.fields;
}

QStringList FakeBackend::documentIds(const QString& localId, const QString& collection) const
{
    QStringList ids;
    const auto user = m_documents.find(localId);
    if (user == m_documents.end())
        return ids;
    const auto coll = user->second.find(collection);
    if (coll == user->second.end())
        return ids;
    // std::map keeps ids sorted by QString ordering, and listDocuments pages in that same order.
    for (const auto& [id, doc] : coll->second)
        ids.append(id);
    return ids;
}

void FakeBackend::scriptFault(int requestNumber, FakeFault fault)
{
    // A count below 1 counts as 1. Each covered request number gets its own copy, and a later
    // script for the same number replaces the earlier one. For example, scriptFault(3,
    // FakeFault::dropped().repeated(2)) covers requests 3 and 4.
    const int times = std::max(fault.times, 1);
    for (int i = 0; i < times; ++i)
        m_faults[requestNumber + i] = fault;
}

void FakeBackend::releaseHeld()
{
    // The list is taken out and cleared, so holds added later start a fresh list. The moved-from
    // vector is cleared because its state is left unspecified.
    std::vector<Held> held = std::move(m_held);
    m_held.clear();
    for (const Held& h : held) {
        // A socket that closed while held is skipped.
        if (!h.socket)
            continue;
        if (h.response)
            send(h.socket, *h.response);
        else
            h.socket->abort();
    }
}

void FakeBackend::acceptConnections()
{
    // Drains every pending socket, since one newConnection signal can stand for several. The
    // lambda keeps a raw pointer; the vector moves only the unique_ptrs, so each Connection stays
    // at its address for the backend's lifetime.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        Connection* raw = connection.get();
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readRequests(*raw); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Takes every complete request out of the connection's buffer.
void FakeBackend::readRequests(Connection& connection)
{
    QTcpSocket* socket = connection.socket;
    if (!socket)
        return;
    connection.buffer += socket->readAll();
    // Loops so that several pipelined requests in one read are all served.
    for (;;) {
        const qsizetype headEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Lines are split at "\n" and trimmed, which also removes the "\r". Header names are
        // lower-cased, and a repeated header keeps its last value.
        const QList<QByteArray> lines = connection.buffer.left(headEnd).split('\n');
        FakeRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A request without Content-Length has an empty body.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Waits until the whole body has arrived: with headEnd 100 and length 20, the buffer needs
        // 124 bytes.
        if (connection.buffer.size() < headEnd + 4 + length)
            return;
        request.body = connection.buffer.mid(headEnd + 4, length);
        // The consumed bytes are removed, so the next pass starts at the following request.
        connection.buffer.remove(0, headEnd + 4 + length);
        // mid(1) drops the empty piece before the leading "/", so "/v1/token" gives
        // ["v1","token"]. Each segment is decoded after splitting, so an encoded "%2F" stays
        // inside its segment.
        for (const QByteArray& segment : request.encodedPath().split('/').mid(1))
            request.pathSegments.append(QUrl::fromPercentEncoding(segment));
        request.query = parseForm(request.encodedQuery());
        dispatch(socket, std::move(request));
    }
}

void FakeBackend::dispatch(QTcpSocket* socket, FakeRequest request)
{
    // Logged before the lookup, so the log size is this request's number, counting from 1 and
    // including faulted and unrouted requests.
    m_log.push_back(request);
    const auto scripted = m_faults.find(int(m_log.size()));
    if (scripted == m_faults.end()) {
        send(socket, serve(request));
        return;
    }
    const FakeFault fault = scripted->second;
    std::optional<Response> response;
    if (!fault.dropConnection)
        response = fault.status != 0 ? Response{fault.status, fault.body} : serve(request);
    if (fault.hold) {
        m_held.push_back({socket, response});
        return;
    }
    const QPointer<QTcpSocket> target(socket);
    // Even a zero delay answers through the event loop. The QPointer skips a socket deleted in the
    // meantime.
    QTimer::singleShot(fault.delay, this, [target, response] {
        if (!target)
            return;
        if (response)
            send(target, *response);
        else
            target->abort();
    });
}

FakeBackend::Response FakeBackend::serve(const FakeRequest& request)
{
    QStringList path = request.pathSegments;
    if (!path.isEmpty() && hostPrefixes.contains(path.first()))
        path.removeFirst();
    // Identity calls have exactly two segments, "v1" and the method.
    const bool identity = path.size() == 2 && path[0] == u"v1";
    if (request.method == "POST" && identity) {
        const QString key = request.queryValue(QStringLiteral("key")).value_or(QString());
        // The key is checked before the method name, so an unknown v1 method answers 400 with a
        // bad key and 404 with a good one. An empty m_apiKey accepts any non-empty key.
        if (key.isEmpty() || (!m_apiKey.isEmpty() && key != m_apiKey))
            return {400, errorBody(
                             400, QStringLiteral("API key not valid. Please pass a valid API key."),
                             QStringLiteral("INVALID_ARGUMENT"))};
        if (path[1] == u"accounts:signInWithPassword")
            return signInWithPassword(request);
        if (path[1] == u"accounts:signInWithIdp")
            return signInWithIdp(request);
        if (path[1] == u"token")
            return refreshToken(request);
    }
    if (request.method == "GET" && path == QStringList{"o", "oauth2", "v2", "auth"})
        return googleAuthorize(request);
    if (request.method == "POST" && path == QStringList{"token"})
        return googleToken(request);
    // v1/projects/<p>/databases/(default)/documents/users/<user>/<collection>[/<id>]
    const bool documents = path.size() >= 8 && path[0] == u"v1" && path[1] == u"projects" &&
                           path[3] == u"databases" && path[4] == u"(default)" &&
                           path[5] == u"documents" && path[6] == u"users";
    // Nine segments name a collection, and ten (for PATCH) name a document within it.
    if (documents && request.method == "GET" && path.size() == 9)
        return listDocuments(request, path[7], path[8]);
    if (documents && request.method == "PATCH" && path.size() == 10)
        return patchDocument(request, path[7], path[8], path[9]);
    return {404, errorBody(404, QStringLiteral("Not found."), QStringLiteral("NOT_FOUND"))};
}

QJsonObject FakeBackend::sessionAnswer(const QString& localId)
{
    const Session s = mintSession(localId);
    // expiresIn is sent as the lifetime text, a string.
    return {{QStringLiteral("localId"), s.localId},
            {QStringLiteral("idToken"), s.idToken},
            {QStringLiteral("refreshToken"), s.refreshToken},
            {QStringLiteral("expiresIn"), m_lifetime}};
}

FakeBackend::Response FakeBackend::signInWithPassword(const FakeRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString email = body.value(QLatin1String("email")).toString();
    const auto account = m_passwords.constFind(email);
    // An unknown e-mail and a wrong password get the same answer. A body that is not JSON reads as
    // an empty object, so its e-mail is empty.
    if (account == m_passwords.constEnd() ||
        account->first != body.value(QLatin1String("password")).toString())
        return {400, errorBody(400, QStringLiteral("INVALID_LOGIN_CREDENTIALS"),
                               QStringLiteral("INVALID_ARGUMENT"))};
    QJsonObject answer = sessionAnswer(account->second);
    answer.insert(QStringLiteral("email"), email);
    answer.insert(QStringLiteral("registered"), true);
    return {200, json(answer)};
}

FakeBackend::Response FakeBackend::signInWithIdp(const FakeRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // The provider's credentials come as a form-encoded string inside the JSON "postBody" member.
    const auto form = parseForm(body.value(QLatin1String("postBody")).toString().toUtf8());
    const QString providerId = formValue(form, QStringLiteral("providerId"));
    const auto account =
        m_idpTokens.constFind({providerId, formValue(form, QStringLiteral("id_token"))});
    if (account == m_idpTokens.constEnd())
        return {400, errorBody(400, QStringLiteral("INVALID_IDP_RESPONSE : the token is not valid"),
                               QStringLiteral("INVALID_ARGUMENT"))};
    QJsonObject answer = sessionAnswer(account->first);
    answer.insert(QStringLiteral("providerId"), providerId);
    // The e-mail is left out when the token was registered without one.
    if (!account->second.isEmpty())
        answer.insert(QStringLiteral("email"), account->second);
    return {200, json(answer)};
}

FakeBackend::Response FakeBackend::refreshToken(const FakeRequest& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString refresh = body.value(QLatin1String("refresh_token")).toString();
    const auto owner = m_refreshTokens.constFind(refresh);
    // The refresh token is not consumed, so it can be used again.
    if (body.value(QLatin1String("grant_type")).toString() != u"refresh_token" ||
        owner == m_refreshTokens.constEnd())
        return {400, errorBody(400, QStringLiteral("INVALID_REFRESH_TOKEN"),
                               QStringLiteral("INVALID_ARGUMENT"))};
    const QString localId = *owner;
    // The new ID token draws from the shared m_issued counter, like minted sessions.
    ++m_issued;
    const QString idToken = QStringLiteral("fake-id-%1").arg(m_issued);
    m_idTokens.insert(idToken, localId);
    // A rotated refresh token the fake does not accept: clients must keep their own.
    const QJsonObject answer{
        {QStringLiteral("access_token"), idToken},
        {QStringLiteral("expires_in"), m_lifetime},
        {QStringLiteral("token_type"), QStringLiteral("Bearer")},
        {QStringLiteral("refresh_token"), QStringLiteral("rotated-%1").arg(m_issued)},
        {QStringLiteral("id_token"), idToken},
        {QStringLiteral("user_id"), localId}};
    return {200, json(answer)};
}

FakeBackend::Response FakeBackend::googleAuthorize(const FakeRequest& request)
{
    const auto value = [&request](const char* name) {
        return request.queryValue(QString::fromLatin1(name)).value_or(QString());
    };
    const QString redirectUri = value("redirect_uri");
    if (value("response_type") != u"code" || value("code_challenge_method") != u"S256" ||
        value("code_challenge").isEmpty() || value("client_id").isEmpty() ||
        !isLoopbackRedirect(redirectUri))
        return {400, "invalid_request"};
    // State is echoed even when the request had none, so the redirect always carries "state=".
    QList<std::pair<QString, QString>> answer{{QStringLiteral("state"), value("state")}};
    if (m_googleConsent) {
        const QString code = QStringLiteral("4/fake-code-%1").arg(++m_issued);
        // The code records the client, redirect and challenge that the token exchange must match.
        // Percent-encoding turns the code's "/" into "%2F" in the Location.
        m_googleCodes.insert(code, {value("client_id"), redirectUri, value("code_challenge")});
        answer.append({QStringLiteral("code"), code});
        answer.append({QStringLiteral("scope"), value("scope")});
    } else {
        answer.append({QStringLiteral("error"), QStringLiteral("access_denied")});
    }
    QStringList items;
    for (const auto& [name, v] : answer)
        items.append(name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(v)));
    // The redirect travels in the Location header with an empty body.
    return {302, {}, (redirectUri + u'?' + items.join(u'&')).toUtf8()};
}

FakeBackend::Response FakeBackend::googleToken(const FakeRequest& request)
{
    const auto form = parseForm(request.body);
    const auto value = [&form](const char* name) {
        return formValue(form, QString::fromLatin1(name));
    };
    // take removes the code before any other check, so each code gets one exchange attempt,
    // successful or not.
    const std::optional<GoogleGrant> grant = m_googleCodes.contains(value("code"))
                                                 ? std::optional(m_googleCodes.take(value("code")))
                                                 : std::nullopt;
    // S256: base64url of the SHA-256 of the verifier must equal the stored challenge.
    const QByteArray challenge = base64Url(
        QCryptographicHash::hash(value("code_verifier").toUtf8(), QCryptographicHash::Sha256));
    if (!grant || value("grant_type") != u"authorization_code" ||
        value("client_id") != grant->clientId || value("redirect_uri") != grant->redirectUri ||
        QString::fromLatin1(challenge) != grant->challenge)
        return {400, json({{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                           {QStringLiteral("error_description"), QStringLiteral("Bad Request")}})};

    // Uses the Google user set at exchange time, not the one set when the code was issued.
    const auto& [localId, email] = m_googleUser;
    QJsonObject claims{{QStringLiteral("iss"), QStringLiteral("https://accounts.google.com")},
                       {QStringLiteral("aud"), grant->clientId},
                       {QStringLiteral("sub"), localId}};
    if (!email.isEmpty())
        claims.insert(QStringLiteral("email"), email);
    // The header and payload segments are real base64url JSON; the signature segment is literal
    // text.
    const QString idToken = QString::fromLatin1(base64Url(R"({"alg":"RS256","typ":"JWT"})") + '.' +
                                                base64Url(json(claims)) + ".fake-signature");
    // Registering the token lets signInWithIdp accept it for provider "google.com". Each exchange
    // registers a new token.
    addIdpToken(QStringLiteral("google.com"), idToken, localId, email);
    return {200, json({{QStringLiteral("access_token"), QStringLiteral("fake-google-access")},
                       {QStringLiteral("expires_in"), 3599},
                       {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                       {QStringLiteral("id_token"), idToken}})};
}

std::optional<FakeBackend::Response> FakeBackend::checkBearer(const FakeRequest& request,
                                                              const QString& user) const
{
    const QByteArray header = request.headers.value("authorization");
    // The "Bearer " prefix is matched case-sensitively; anything else counts as no token.
    const QString token =
        header.startsWith("Bearer ") ? QString::fromUtf8(header.mid(7)) : QString();
    const auto owner = m_idTokens.constFind(token);
    // Production's answers. The Cloud Firestore emulator answers a token it cannot read
    // with 400 "invalid jwt", and a rules denial with the rule's trace as the message.
    if (token.isEmpty() || owner == m_idTokens.constEnd())
        return Response{
            401, errorBody(401, QStringLiteral("Request had invalid authentication credentials."),
                           QStringLiteral("UNAUTHENTICATED"))};
    // A valid token of another user is refused with 403, not 401. std::nullopt means the request
    // may proceed.
    if (*owner != user)
        return Response{403, errorBody(403, QStringLiteral("Missing or insufficient permissions."),
                                       QStringLiteral("PERMISSION_DENIED"))};
    return std::nullopt;
}

QString FakeBackend::documentName(const QStringList& pathSegments)
{
    // Drops the leading "v1", so the name starts at "projects/"; segments are joined already
    // decoded.
    return pathSegments.mid(1).join(u'/');
}

FakeBackend::Response FakeBackend::listDocuments(const FakeRequest& request, const QString& user,
                                                 const QString& collection)
{
    if (auto refused = checkBearer(request, user))
        return *refused;
    int offset = 0;
    if (const auto token = request.queryValue(QStringLiteral("pageToken"))) {
        const QRegularExpressionMatch match = pageTokenPattern.match(*token);
        if (!match.hasMatch())
            return {400, errorBody(400, QStringLiteral("Invalid page token."),
                                   QStringLiteral("INVALID_ARGUMENT"))};
        // An absent token starts at offset 0.
        offset = match.captured(1).toInt();
    }
    const int requested =
        request.queryValue(QStringLiteral("pageSize")).value_or(QString()).toInt();
    // Production's page; the emulator gives at most 150.
    const int pageSize = requested > 0 && requested <= 300 ? requested : 300;

    QStringList base = request.pathSegments;
    if (!base.isEmpty() && hostPrefixes.contains(base.first()))
        base.removeFirst();
    // operator[] creates an empty user and collection entry when missing.
    const Collection& docs = m_documents[user][collection];
    QJsonArray page;
    int index = 0;
    // With five documents and pageSize 2, no token gives documents 0 and 1 with "pg+2/x="; then 2
    // and 3 with "pg+4/x="; then document 4 and no token, since 4+1 is not below 5.
    for (const auto& [id, doc] : docs) {
        if (index++ < offset)
            continue;
        // The check comes before appending, so a full page stops without taking the next document.
        if (page.size() == pageSize)
            break;
        page.append(QJsonObject{{QStringLiteral("name"), documentName(base + QStringList{id})},
                                {QStringLiteral("fields"), doc.fields},
                                {QStringLiteral("createTime"), doc.createTime},
                                {QStringLiteral("updateTime"), doc.updateTime}});
    }
    QJsonObject answer;
    // An empty page omits "documents", so an empty collection answers {}.
    if (!page.isEmpty())
        answer.insert(QStringLiteral("documents"), page);
    if (offset + page.size() < qsizetype(docs.size()))
        answer.insert(QStringLiteral("nextPageToken"), pageToken(offset + int(page.size())));
    return {200, json(answer)};
}

FakeBackend::Response FakeBackend::patchDocument(const FakeRequest& request, const QString& user,
                                                 const QString& collection, const QString& id)
{
    if (auto refused = checkBearer(request, user))
        return *refused;
    const QJsonDocument body = QJsonDocument::fromJson(request.body);
    // Authentication is checked before the ids and the body are validated.
    if (!isValidId(collection) || !isValidId(id) || !body.isObject())
        return {400, errorBody(400, QStringLiteral("Invalid request."),
                               QStringLiteral("INVALID_ARGUMENT"))};
    QStringList path = request.pathSegments;
    if (!path.isEmpty() && hostPrefixes.contains(path.first()))
        path.removeFirst();
    const QString name = documentName(path);
    Collection& docs = m_documents[user][collection];
    const auto existing = docs.find(id);
    const std::optional<QString> exists =
        request.queryValue(QStringLiteral("currentDocument.exists"));
    // Only "true" and "false" act as preconditions; any other value is ignored.
    if (exists == u"false" && existing != docs.end())
        return {409, errorBody(409, QStringLiteral("Document already exists: ") + name,
                               QStringLiteral("ALREADY_EXISTS"))};
    if (exists == u"true" && existing == docs.end())
        return {404, errorBody(404, QStringLiteral("No document to update: ") + name,
                               QStringLiteral("NOT_FOUND"))};

    const QJsonObject given = storedFields(body.object().value(QLatin1String("fields")).toObject());
    const QStringList mask = request.queryValues(QStringLiteral("updateMask.fieldPaths"));
    const QString time = nextTimestamp();
    // operator[] creates the document on first write; createTime is set only then, while
    // updateTime changes on every write.
    Document& doc = docs[id];
    if (doc.createTime.isEmpty())
        doc.createTime = time;
    doc.updateTime = time;
    // Without a mask, the given fields replace all of them. With one, each mask entry is matched
    // as a top-level key as written: it is copied when given, otherwise removed, and unlisted
    // fields stay.
    if (mask.isEmpty()) {
        doc.fields = given;
    } else {
        for (const QString& field : mask) {
            if (given.contains(field))
                doc.fields.insert(field, given.value(field));
            else
                doc.fields.remove(field);
        }
    }
    return {200, json({{QStringLiteral("name"), name},
                       {QStringLiteral("fields"), doc.fields},
                       {QStringLiteral("createTime"), doc.createTime},
                       {QStringLiteral("updateTime"), doc.updateTime}})};
}

QString FakeBackend::nextTimestamp()
{
    ++m_clock;
    // The counter fills the six-digit fraction, so the third call gives "...00.000003Z" and
    // timestamps rise strictly within one backend.
    return QStringLiteral("2024-01-01T00:00:00.%1Z").arg(m_clock, 6, 10, QLatin1Char('0'));
}

void FakeBackend::send(QTcpSocket* socket, const Response& response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    // Every answer is labelled JSON, even the plain "invalid_request" body.
    head += "Content-Type: application/json; charset=UTF-8\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    // The connection stays open after answering, so a client can reuse it and readRequests parses
    // its next request.
    socket->write(head + response.body);
}

} // namespace ringlore::test
