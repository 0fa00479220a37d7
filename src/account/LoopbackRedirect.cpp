#include "account/LoopbackRedirect.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <qcoro/qcorosignal.h>

namespace ringlore {

namespace {

// A browser's request head is far smaller; anything longer is not one of ours.
constexpr qint64 maxRequestHead = 64 * 1024;
// How long an answered browser gets to read the page before its connection goes.
constexpr std::chrono::seconds answerGrace(10);

QByteArray page(int status, const QByteArray& reason, const QByteArray& text)
{
    const QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Ringlore"
                            "</title></head><body><p>" +
                            text + "</p></body></html>";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
           "Connection: close\r\nContent-Length: " +
           QByteArray::number(html.size()) + "\r\n\r\n" + html;
}

// Sends the answer, then closes once it is out (or the grace has passed).
void answer(QTcpSocket* socket, const QByteArray& response)
{
    socket->readAll(); // unread input would make the close a reset that loses the page
    socket->write(response);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(answerGrace, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

} // namespace

std::optional<QString> firstQueryValue(const QUrl& url, QStringView name)
{
    for (const QByteArray& item : url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        const qsizetype eq = item.indexOf('=');
        if (QUrl::fromPercentEncoding(eq < 0 ? item : item.left(eq)) != name)
            continue;
        if (eq < 0)
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(eq + 1));
    }
    return std::nullopt;
}

LoopbackRedirect::LoopbackRedirect(QString state, std::chrono::milliseconds timeout,
                                   QObject* parent)
    : QObject(parent), m_state(std::move(state)), m_server(new QTcpServer(this))
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeout);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackRedirect::acceptConnections);
}

bool LoopbackRedirect::listen()
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    m_timeout.start();
    return true;
}

QString LoopbackRedirect::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server->serverPort());
}

QCoro::Task<std::optional<QUrl>> LoopbackRedirect::callback()
{
    if (!m_done)
        co_await qCoro(this, &LoopbackRedirect::finished);
    co_return std::optional<QUrl>(m_url); // a copy: QCoro moves from a co_returned lvalue
}

void LoopbackRedirect::cancel()
{
    finish(std::nullopt);
}

void LoopbackRedirect::acceptConnections()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
}

// Waits for the whole request head; a GET has no body to wait for.
void LoopbackRedirect::read(QTcpSocket* socket)
{
    const QByteArray head = socket->peek(maxRequestHead + 1);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 && head.size() <= maxRequestHead)
        return;
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    if (end < 0) {
        socket->abort(); // too long for a browser's redirect: not worth an answer
        return;
    }
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    if (m_done || !accepts(requestLine)) {
        answer(socket, page(400, "Bad Request", "This is not a sign-in in progress."));
        return;
    }
    const QByteArray target = requestLine.split(' ').value(1);
    // The accepted answer must outlive this listener, which goes when the sign-in ends.
    socket->setParent(nullptr);
    answer(socket, page(200, "OK", "You can close this window and return to Ringlore."));
    finish(QUrl::fromEncoded(redirectUri().toLatin1().chopped(1) + target, QUrl::StrictMode));
}

bool LoopbackRedirect::accepts(const QByteArray& requestLine) const
{
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts[0] != "GET" || !parts[1].startsWith('/') ||
        !parts[2].startsWith("HTTP/1."))
        return false;
    const QUrl url =
        QUrl::fromEncoded(redirectUri().toLatin1().chopped(1) + parts[1], QUrl::StrictMode);
    return url.isValid() && url.path() == u"/" && firstQueryValue(url, u"state") == m_state;
}

void LoopbackRedirect::finish(std::optional<QUrl> url)
{
    if (m_done)
        return;
    m_done = true;
    m_url = std::move(url);
    m_timeout.stop();
    m_server->close();
    // Signalled from the event loop, not from inside the socket or timer that ended the
    // wait: the waiting sign-in may destroy this listener as soon as it resumes.
    QMetaObject::invokeMethod(this, &LoopbackRedirect::finished, Qt::QueuedConnection);
}

} // namespace ringlore
