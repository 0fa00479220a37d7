#include "platform/FileLock.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ringlore {

FileLock::FileLock(const QString& path) : FileLock(path, std::chrono::milliseconds(0)) {}

FileLock::FileLock(const QString& path, std::chrono::milliseconds wait)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    // flock cannot wait for a while only: it is tried again, less and less often.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause(5);
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (errno != EWOULDBLOCK || left <= std::chrono::milliseconds(0)) {
            m_error = errno;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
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

} // namespace ringlore
