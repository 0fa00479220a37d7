#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class QNetworkAccessManager;

namespace ringlore {

// What came back for one request.
struct HttpAnswer {
    // Set when no HTTP answer arrived: the transport's description (with the URL's query
    // left out, as it may carry the API key), or "no HTTP response".
    std::optional<QString> failure;
    int status = 0;
    QByteArray body;
};

// A request with the settings every service call shares: a 60-second transfer timeout,
// redirects followed only within the same origin (so a bearer token never leaves it).
QNetworkRequest makeServiceRequest(const QUrl& url);

// Sends the request with the given method ("GET", "POST" or "PATCH") and waits for the
// answer. Qt flags 4xx/5xx replies as errors; here the HTTP status decides, and only a
// reply without one is a failure.
QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager& network, QNetworkRequest request,
                                 QByteArray method, QByteArray body);

// The "message" of the body's "error" object, when the body is such a JSON object.
std::optional<QString> serviceMessage(const QByteArray& body);

// The service's code for the error, for the log: the "message" of the body's "error" object
// when it is a code ("INVALID_PASSWORD", or one followed by " : " and prose, of which the code
// alone), else its "status" ("PERMISSION_DENIED"); empty when there is neither. Never prose,
// which may quote what was sent.
QString serviceCode(const QByteArray& body);

// The "status" of the body's "error" object ("NOT_FOUND"), empty when there is none.
QString serviceStatus(const QByteArray& body);

// Percent-encodes everything but the unreserved characters, so "+", "/", "=", "&", "?"
// and "#" survive as data inside a path segment or a query value.
QString percentEncoded(const QString& text);

// name=value pairs joined by "&", both sides percent-encoded as above, in the given order.
QString formEncoded(const QList<std::pair<QString, QString>>& pairs);

} // namespace ringlore
