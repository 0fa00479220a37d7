#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QTcpServer;
class QTcpSocket;

namespace ringlore {

// The value of the URL's first query item so named, percent-decoded ("+" stays "+");
// std::nullopt when there is no such item or it has no "=".
std::optional<QString> firstQueryValue(const QUrl& url, QStringView name);

// The browser's way back into the app after it signed in: a one-shot HTTP listener on
// 127.0.0.1 at a port the system picks. It takes exactly one request, a GET of "/" whose
// "state" is the one this sign-in sent; the browser then gets a page saying it can be
// closed and the listener closes. Any other request is answered 400 and changes nothing.
class LoopbackRedirect : public QObject {
    Q_OBJECT
public:
    LoopbackRedirect(QString state, std::chrono::milliseconds timeout, QObject* parent = nullptr);

    // Starts listening and the timeout; false when no port could be had.
    bool listen();
    // http://127.0.0.1:<port>/
    QString redirectUri() const;

    // The accepted request's URL; std::nullopt once the timeout passed or cancel() was called.
    QCoro::Task<std::optional<QUrl>> callback();
    void cancel();

signals:
    void finished();

private:
    void acceptConnections();
    void read(QTcpSocket* socket);
    bool accepts(const QByteArray& requestLine) const;
    void finish(std::optional<QUrl> url);

    QString m_state;
    QTcpServer* m_server;
    QTimer m_timeout;
    bool m_done = false;
    std::optional<QUrl> m_url;
};

} // namespace ringlore
