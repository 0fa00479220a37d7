#include "app/SingleInstance.h"

#include "platform/Paths.h"

#include <QLocalSocket>
#include <unistd.h>

namespace ringlore {

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
constexpr int waitMs = 2000;

} // namespace

QString SingleInstance::defaultName()
{
    return Paths::runtimeDir() + QStringLiteral("/ringlore-%1.instance").arg(::getuid());
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

bool SingleInstance::claim()
{
    if (askRunningInstance())
        return false;
    // Nobody answered: whatever socket file is left belongs to an instance that died.
    // A failure to listen only costs the single-instance guard; the app runs on.
    QLocalServer::removeServer(m_name);
    m_server.listen(m_name);
    return true;
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(waitMs))
        return false;
    socket.write(showRequest);
    return socket.waitForBytesWritten(waitMs);
}

void SingleInstance::readRequest()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > showRequest.size())
                    socket->disconnectFromServer();
                return;
            }
            if (socket->readLine(showRequest.size() + 1) == showRequest)
                emit showRequested();
            socket->disconnectFromServer();
        });
    }
}

} // namespace ringlore
