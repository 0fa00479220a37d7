#include "app/SingleInstance.h"

#include "app/AppLog.h"
#include "platform/Paths.h"
#include "platform/PrivateFiles.h"

#include <QLocalSocket>
#include <cerrno>
#include <sys/socket.h>
#include <utility>

namespace ringlore {

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
const QByteArray shownAnswer = QByteArrayLiteral("shown\n");
const QByteArray quittingAnswer = QByteArrayLiteral("quitting\n");
constexpr int waitMs = 2000;

// The process at the other end of a connected local socket, when it runs as user.
std::optional<pid_t> peerOf(const QLocalSocket& socket, uid_t user)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer || peer.uid != user)
        return std::nullopt;
    return peer.pid;
}

} // namespace

QString SingleInstance::defaultFolder()
{
    const QString runtime = Paths::userRuntimeDir();
    return (runtime.isEmpty() ? Paths::cacheHome() : runtime) +
           QStringLiteral("/Ringlore/instance");
}

SingleInstance::SingleInstance(QString folder, uid_t user, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_user(user)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/instance.socket");
}

bool SingleInstance::claim()
{
    // Without its folder or lock the guard is lost, not the app: it runs on, listening for
    // nobody, and takes no socket from an instance that may hold it.
    if (const QString failure = PrivateFiles::makeFolder(m_folder); !failure.isEmpty()) {
        qCWarning(lcApp, "Ringlore runs without its single-instance lock: %s", qPrintable(failure));
        return true;
    }
    m_lock.emplace(m_folder);
    if (!m_lock->isHeld() && m_lock->error() == EWOULDBLOCK && !outlastRunningInstance())
        return false;
    if (!m_lock->isHeld()) {
        qCWarning(lcApp, "Ringlore runs without its single-instance lock: %s",
                  qPrintable(qt_error_string(m_lock->error())));
        return true;
    }
    // Holding the lock, this is the only instance: a socket left there is a dead one's.
    QLocalServer::removeServer(socketPath());
    if (!m_server.listen(socketPath()))
        qCWarning(lcApp, "Ringlore cannot take requests of later launches: %s",
                  qPrintable(m_server.errorString()));
    return true;
}

bool SingleInstance::outlastRunningInstance()
{
    bool told = false;
    while (true) {
        const Answer answer = askRunningInstance();
        if (answer == Answer::shown || answer == Answer::none)
            return false;
        if (answer == Answer::quitting && !std::exchange(told, true))
            qCInfo(lcApp, "Another Ringlore is quitting: this one starts once it has ended");
        // Asked again after a while: another launch may have taken the lock meanwhile.
        m_lock.emplace(m_folder, FileLock::Waiting{std::chrono::milliseconds(waitMs), {}});
        if (m_lock->isHeld() || m_lock->error() != EWOULDBLOCK)
            return true;
        if (answer == Answer::hungUp)
            return false; // it was not ending after all
    }
}

SingleInstance::Answer SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(waitMs) || !peerOf(socket, m_user))
        return Answer::none;
    socket.write(showRequest);
    socket.waitForBytesWritten(waitMs);
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(waitMs))
            return socket.error() == QLocalSocket::PeerClosedError ? Answer::hungUp : Answer::none;
    }
    const QByteArray answer = socket.readLine(quittingAnswer.size() + 1);
    if (answer == shownAnswer)
        return Answer::shown;
    return answer == quittingAnswer ? Answer::quitting : Answer::none;
}

void SingleInstance::readRequest()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const std::optional<pid_t> launch = peerOf(*socket, m_user);
        if (!launch) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, launch = *launch] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > showRequest.size())
                    socket->disconnectFromServer();
                return;
            }
            if (socket->readLine(showRequest.size() + 1) == showRequest)
                answer(socket, launch);
            socket->disconnectFromServer();
        });
    }
}

void SingleInstance::answer(QLocalSocket* socket, pid_t launch)
{
    if (!m_quitting) {
        emit showRequested();
        socket->write(shownAnswer);
        return;
    }
    // Its first request shows why it waits; the window then stays where the user puts it.
    if (!m_waitingLaunches.contains(launch)) {
        m_waitingLaunches.insert(launch);
        emit showRequested();
    }
    socket->write(quittingAnswer);
}

} // namespace ringlore
