#include "platform/PrivateTempDir.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ringlore {

QString PrivateTempDir::create(const QString& prefix)
{
    const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = Paths::runtimeDir() + QLatin1Char('/') + name;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return {};
    return path;
}

PrivateTempDir::InUse::InUse(const QString& path)
    : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd >= 0 && ::flock(m_fd, LOCK_SH) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

PrivateTempDir::InUse::InUse(InUse&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

PrivateTempDir::InUse& PrivateTempDir::InUse::operator=(InUse&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

PrivateTempDir::InUse::~InUse()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Removes the plain files in the directory open at dirFd, then the directory itself from
// the one open at parentFd; a directory that still holds anything stays.
void removeLeftover(int parentFd, int dirFd, const char* name)
{
    const int listFd = ::dup(dirFd);
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(listing);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

} // namespace

void PrivateTempDir::sweep(const QString& prefix)
{
    const QRegularExpression ours(
        QStringLiteral("^%1[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
            .arg(QRegularExpression::escape(prefix)));
    const QByteArray runtime = QFile::encodeName(Paths::runtimeDir());
    const int parentFd = ::open(runtime.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    const QStringList names =
        QDir(Paths::runtimeDir()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray native = QFile::encodeName(name);
        // Opened without following a link, then checked and locked through the same handle.
        const int dirFd =
            ::openat(parentFd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0)
            continue;
        struct stat info {};
        if (::fstat(dirFd, &info) == 0 && info.st_uid == ::getuid() &&
            ::flock(dirFd, LOCK_EX | LOCK_NB) == 0)
            removeLeftover(parentFd, dirFd, native.constData());
        ::close(dirFd);
    }
    ::close(parentFd);
}

namespace {

int createPrivate(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  0600);
}

bool writeAll(int fd, const char* data, qint64 size)
{
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

} // namespace

bool PrivateTempDir::writePrivateFile(const QString& path, const QByteArray& bytes)
{
    const int fd = createPrivate(path);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes.constData(), bytes.size());
    return (::close(fd) == 0) && ok;
}

int PrivateTempDir::copyPrivateFile(const QString& source, const QString& target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = createPrivate(target);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !writeAll(out, chunk.constData(), n)))
            error = errno ? errno : EIO;
        if (n <= 0 || error)
            break;
    }
    ::close(in);
    if (::close(out) != 0 && !error)
        error = errno;
    return error;
}

} // namespace ringlore
