#include "platform/FileLock.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ringlore {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Longer than the longest pause between two tries of a waiter, so that it tries once meanwhile.
constexpr milliseconds waitersFirstBound{1000};

// Marks (F_RDLCK) or unmarks (F_UNLCK) the path of fd as waited for by this open file.
bool markWaiting(int fd, short type)
{
    struct flock mark {};
    mark.l_type = type;
    mark.l_whence = SEEK_SET;
    mark.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &mark) == 0;
}

// Whether another open file of the path marked it as waited for.
bool othersWaiting(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

milliseconds until(Clock::time_point deadline)
{
    return std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
}

} // namespace

FileLock::FileLock(const QString& path) : FileLock(path, Waiting{}) {}

FileLock::FileLock(const QString& path, const Waiting& waiting)
{
    // Another program may have put a named pipe there, whose open would wait for a writer.
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    const Clock::time_point deadline = Clock::now() + waiting.bound;
    letWaitersGoFirst(std::min(deadline, Clock::now() + waitersFirstBound), waiting.stop);
    // flock cannot wait for a while only: it is tried again, less and less often.
    milliseconds pause(5);
    bool marked = false;
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const milliseconds left = until(deadline);
        if (error != EWOULDBLOCK || left <= milliseconds(0) || waiting.stop.stop_requested()) {
            fail(waiting.stop.stop_requested() ? ECANCELED : error);
            return;
        }
        marked = marked || markWaiting(m_fd, F_RDLCK);
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, milliseconds(100));
    }
    if (marked)
        markWaiting(m_fd, F_UNLCK);
}

void FileLock::letWaitersGoFirst(Clock::time_point deadline, const std::stop_token& stop) const
{
    while (othersWaiting(m_fd) && until(deadline) > milliseconds(0) && !stop.stop_requested())
        std::this_thread::sleep_for(std::min(milliseconds(5), until(deadline)));
}

void FileLock::fail(int error)
{
    m_error = error;
    ::close(m_fd); // and with it the waiting mark
    m_fd = -1;
}

bool FileLock::isPrivate() const
{
    struct stat info {};
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error)
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
    }
    return *this;
}

} // namespace ringlore
