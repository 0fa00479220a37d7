/*
 * Sends the account code's HTTP requests and reads the service's error bodies. makeServiceRequest
 * sets the timeout and redirect policy. exchange sends a request by its method, awaits the reply
 * and turns it into an answer that holds either a status and body or a failure text. The remaining
 * helpers pull the message, code and status out of a JSON error body and percent-encode forms.
 */
#include "account/HttpExchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringList>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace ringlore {

namespace {

// A transfer is aborted after 60 seconds without data.
constexpr int transferTimeoutMs = 60'000;

// Replies are deleted through the event loop rather than directly when the coroutine drops them.
struct LaterDeleter {
    void operator()(QObject* o) const { o->deleteLater(); }
};

// Qt's error texts may quote the URL, whose query can hold the API key.
QString describeFailure(const QNetworkReply& reply)
{
    QString text = reply.errorString();
    const QUrl& url = reply.request().url();
    // Both the encoded and decoded forms of the query are masked, so either one quoted in the text
    // is replaced.
    for (const QString& query : {url.query(QUrl::FullyEncoded), url.query(QUrl::FullyDecoded)}) {
        if (!query.isEmpty())
            text.replace(query, QStringLiteral("…"));
    }
    return text;
}

// Errors of the connection itself, as opposed to Qt's flags for 4xx/5xx answers.
bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt's connection and proxy errors lie below ContentAccessDenied, while content, protocol and
    // server errors lie from it up; only the former count as transport errors.
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// The body's "error" object; empty when the body is no such JSON object.
QJsonObject errorObject(const QByteArray& body)
{
    // A parse failure or a missing member yields an empty object, so callers need no checks of
    // their own.
    return QJsonDocument::fromJson(body).object().value(QLatin1String("error")).toObject();
}

} // namespace

QNetworkRequest makeServiceRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager& network, QNetworkRequest request,
                                 QByteArray method, QByteArray body)
{
    QNetworkReply* sent = nullptr;
    // GET and POST use their own calls; any other verb, such as PATCH, goes through
    // sendCustomRequest with the body.
    if (method == "GET")
        sent = network.get(request);
    else if (method == "POST")
        sent = network.post(request, body);
    else
        sent = network.sendCustomRequest(request, method, body);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(sent);
    // Awaiting suspends until the reply finishes, whether it succeeds or not.
    co_await reply.get();

    HttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A transport error, or any error without an HTTP status, is a failure; a 4xx or 5xx answer
    // keeps its status and body so the caller can read the service's error.
    if (isTransportError(reply->error()) || (!status.isValid() && reply->error())) {
        answer.failure = describeFailure(*reply);
    } else if (!status.isValid()) {
        // A reply with no error and no status is still a failure, because there is no HTTP answer
        // to read.
        answer.failure = QStringLiteral("no HTTP response");
    } else {
        answer.status = status.toInt();
        answer.body = reply->readAll();
    }
    co_return answer;
}

std::optional<QString> serviceMessage(const QByteArray& body)
{
    const QJsonValue message = errorObject(body).value(QLatin1String("message"));
    if (!message.isString())
        return std::nullopt;
    return message.toString();
}

QString serviceCode(const QByteArray& body)
{
    // The code is an upper-case identifier, alone or followed by " : " and details:
    // "INVALID_ARGUMENT : bad field" gives INVALID_ARGUMENT. Otherwise the status member is used
    // when it has the same shape, and empty text when it does not.
    static const QRegularExpression code(QStringLiteral("^([A-Z][A-Z0-9_]*)( : .*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QJsonObject error = errorObject(body);
    const QRegularExpressionMatch match =
        code.match(error.value(QLatin1String("message")).toString());
    if (match.hasMatch())
        return match.captured(1);
    const QString status = error.value(QLatin1String("status")).toString();
    return code.match(status).hasMatch() ? status : QString();
}

QString serviceStatus(const QByteArray& body)
{
    return errorObject(body).value(QLatin1String("status")).toString();
}

QString percentEncoded(const QString& text)
{
    // Every character outside the unreserved set is percent-encoded, so '&' or '=' inside a name
    // or value cannot split the form, and a space becomes %20.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString formEncoded(const QList<std::pair<QString, QString>>& pairs)
{
    QStringList items;
    for (const auto& [name, value] : pairs)
        items.append(percentEncoded(name) + u'=' + percentEncoded(value));
    return items.join(u'&');
}

} // namespace ringlore
