/*
 * A test-side client of the emulators that signs accounts up and deletes them through the Auth
 * emulator. It also reads and commits Firestore documents with the emulator's owner token, so the
 * security rules do not apply. Every request goes through send(), which builds it, adds an
 * optional bearer token and a JSON body, and blocks via runTask until the answer arrives. call()
 * then turns any transport failure or non-2xx status into std::runtime_error. read() is the one
 * path that lets a 404 through, as std::nullopt.
 */
#include "emulator/EmulatorPeer.h"

#include "account/FirestoreClient.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <stdexcept>

namespace ringlore::test {

namespace {

QString host(const char* variable)
{
    // The environment variable holds only host and port, so the scheme is prefixed here.
    return QStringLiteral("http://") + qEnvironmentVariable(variable);
}

QString authUrl(const QString& method)
{
    // The Auth emulator serves the Identity Toolkit paths under its own host and takes any API
    // key.
    return host("FIREBASE_AUTH_EMULATOR_HOST") +
           QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:") + method +
           QStringLiteral("?key=emulator");
}

// The Cloud Firestore emulator's administrator credential: past the rules, as a server SDK.
const QString ownerToken = QStringLiteral("owner");

QString documentsRoot()
{
    // The project comes from FirestoreClient, so the peer and the classes under test address the
    // same database.
    return QStringLiteral("projects/") + FirestoreClient::defaultProject() +
           QStringLiteral("/databases/(default)/documents");
}

// The answer's JSON object; throws std::runtime_error for an answer that is not 2xx.
QJsonObject checked(const HttpAnswer& answer)
{
    // A transport failure is checked before the status, since such an answer has no meaningful
    // status.
    if (answer.failure)
        throw std::runtime_error("no answer from the emulator: " + answer.failure->toStdString());
    if (answer.status < 200 || answer.status > 299)
        throw std::runtime_error("the emulator answered " + std::to_string(answer.status) + ": " +
                                 answer.body.toStdString());
    // A body that is not a JSON object yields an empty object.
    return QJsonDocument::fromJson(answer.body).object();
}

} // namespace

bool EmulatorPeer::available()
{
    // Both variables must be set; a test that needs only one still skips.
    return qEnvironmentVariableIsSet("FIREBASE_AUTH_EMULATOR_HOST") &&
           qEnvironmentVariableIsSet("FIRESTORE_EMULATOR_HOST");
}

EmulatorPeer::Account EmulatorPeer::signUp()
{
    Account account;
    // Unique across the tests of a run, each with a peer of its own.
    account.email = QStringLiteral("user%1-%2@example.org")
                        .arg(++m_accounts)
                        .arg(QUuid::createUuid().toString(QUuid::Id128));
    // The password follows the same counter, e.g. "password-1" for the peer's first account.
    account.password = QStringLiteral("password-%1").arg(m_accounts);
    const QJsonObject answer = call(
        "POST", authUrl(QStringLiteral("signUp")),
        {{"email", account.email}, {"password", account.password}, {"returnSecureToken", true}});
    account.localId = answer.value("localId").toString();
    account.idToken = answer.value("idToken").toString();
    account.refreshToken = answer.value("refreshToken").toString();
    return account;
}

void EmulatorPeer::deleteAccount(const Account& account)
{
    // Deletion is authorised by the ID token the sign-up returned, with no owner token.
    call("POST", authUrl(QStringLiteral("delete")), {{"idToken", account.idToken}});
}

QString EmulatorPeer::documentName(const Account& account, const QString& collection,
                                   const QString& id)
{
    return documentsRoot() + QStringLiteral("/users/") + account.localId + u'/' + collection +
           u'/' + id;
}

void EmulatorPeer::write(const Account& account, const QString& collection,
                         const std::vector<std::pair<QString, Fields>>& documents)
{
    QJsonArray writes;
    // Each document becomes one update write in a single commit, which the server applies all or
    // none.
    for (const auto& [id, fields] : documents) {
        writes.append(
            QJsonObject{{"update", QJsonObject{{"name", documentName(account, collection, id)},
                                               {"fields", fields}}}});
    }
    call("POST",
         host("FIRESTORE_EMULATOR_HOST") + QStringLiteral("/v1/") + documentsRoot() +
             QStringLiteral(":commit"),
         {{"writes", writes}}, ownerToken);
}

std::optional<EmulatorPeer::Fields> EmulatorPeer::read(const Account& account,
                                                       const QString& collection, const QString& id)
{
    QString url = host("FIRESTORE_EMULATOR_HOST") + QStringLiteral("/v1/") + documentsRoot();
    // Each segment is percent-encoded, so ids holding '/', '?' or '#' stay one path segment.
    for (const QString& segment : {QStringLiteral("users"), account.localId, collection, id})
        url += u'/' + percentEncoded(segment);
    const HttpAnswer answer = send("GET", url, {}, ownerToken);
    // Tested before checked(), which would otherwise throw for a missing document.
    if (answer.status == 404)
        return std::nullopt;
    // A document without fields reads as an empty object.
    return checked(answer).value("fields").toObject();
}

QJsonObject EmulatorPeer::call(const QByteArray& method, const QString& url,
                               const QJsonObject& body, const QString& bearer)
{
    return checked(send(method, url, body, bearer));
}

HttpAnswer EmulatorPeer::send(const QByteArray& method, const QString& url, const QJsonObject& body,
                              const QString& bearer)
{
    QNetworkRequest request = makeServiceRequest(QUrl(url));
    // With no bearer, as for the Auth calls, no Authorization header is sent.
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    QByteArray payload;
    // GET requests carry neither a body nor a content type.
    if (method != "GET") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    return runTask(exchange(m_network, request, method, payload));
}

} // namespace ringlore::test
