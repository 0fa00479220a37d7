#include "platform/TerminationSignals.h"

#include "platform/PlatformLog.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace ringlore {

namespace {

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> writeEnd{-1};

void onSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // Non-blocking: should the socket ever be full, the signal is already pending there.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd.load(), &byte, 1);
    errno = saved;
}

// Whether the program was started to live on through signal: "nohup" ignores SIGHUP, a shell
// ignores SIGINT for a program it runs in the background. The session's SIGTERM is always
// taken, so that waiting changes are written before it ends.
bool ignoredAtLaunch(int signal)
{
    struct sigaction now {};
    return signal != SIGTERM && ::sigaction(signal, nullptr, &now) == 0 &&
           now.sa_handler == SIG_IGN;
}

void handleWith(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds) != 0) {
        qCWarning(lcPlatform, "Termination signals end the program at once: %s",
                  qPrintable(qt_error_string(errno)));
        return;
    }
    writeEnd = m_fds[0];
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    for (const int signal : handled) {
        if (!ignoredAtLaunch(signal)) {
            handleWith(signal, &onSignal);
            m_taken.push_back(signal);
        }
    }
}

TerminationSignals::~TerminationSignals()
{
    if (m_fds[0] < 0)
        return;
    for (const int signal : m_taken)
        handleWith(signal, SIG_DFL);
    writeEnd = -1;
    for (const int fd : m_fds)
        ::close(fd);
}

void TerminationSignals::readSignals()
{
    unsigned char byte = 0;
    while (::read(m_fds[1], &byte, 1) == 1)
        emit received(byte);
}

} // namespace ringlore
