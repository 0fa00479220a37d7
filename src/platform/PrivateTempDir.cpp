/*
 * Makes private directories in the runtime directory, each named by a prefix and a random UUID,
 * and removes those a crashed process left behind. A directory made by the constructor is held by
 * an exclusive flock on an open descriptor until the destructor removes it; sweep takes the same
 * lock without waiting, so it can only remove directories nobody holds. The file helpers create
 * their target exclusively with mode 0600 and write it fully through writeAll.
 */
#include "platform/PrivateTempDir.h"

#include "platform/FileSystemError.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ringlore {

namespace {

QString freshPath(const QString& prefix)
{
    return Paths::runtimeDir() + QLatin1Char('/') + prefix +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

int openFolder(const QByteArray& path)
{
    // O_NOFOLLOW and O_DIRECTORY make the open fail on a link or on anything that is not a folder.
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int createPrivate(const QString& path)
{
    // O_EXCL fails on anything already at the path, a link included, instead of writing through
    // it.
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  0600);
}

// 0, or the errno value of the failure; a write that takes nothing and names no error
// gives EIO, never a value left over from an earlier call.
int writeAll(int fd, const char* data, qint64 size, PrivateTempDir::WriteCall write)
{
    qint64 written = 0;
    while (written < size) {
        // A short write resumes where it stopped: of 10 bytes, a write that takes 6 leaves 4 for
        // the next call.
        const ssize_t n = write(fd, data + written, size_t(size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        written += n;
    }
    return 0;
}

ssize_t systemWrite(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size);
}

} // namespace

PrivateTempDir::PrivateTempDir(const QString& prefix) : m_path(freshPath(prefix))
{
    const QByteArray native = QFile::encodeName(m_path);
    // Fails when the name exists, so an existing directory is never taken over.
    if (::mkdir(native.constData(), 0700) != 0) {
        const int error = errno;
        throw FileSystemError(QStringLiteral("Cannot create a private directory for the copy: ") +
                                  QString::fromLocal8Bit(std::strerror(error)),
                              error);
    }
    m_lock = openFolder(native);
    // Without the lock, sweep could remove the folder while it is in use; on failure, the folder
    // just made is removed again before the throw.
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (m_lock >= 0)
            ::close(m_lock);
        ::rmdir(native.constData());
        throw FileSystemError(QStringLiteral("Cannot hold the private directory: ") +
                                  QString::fromLocal8Bit(std::strerror(error)),
                              error);
    }
}

PrivateTempDir::~PrivateTempDir()
{
    // Removed while the lock is still held, so a sweep elsewhere cannot start on it halfway.
    QDir(m_path).removeRecursively();
    ::close(m_lock);
}

QString PrivateTempDir::create(const QString& prefix)
{
    const QString path = freshPath(prefix);
    // Made without a lock, so until one is taken a sweep may remove it.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return {};
    return path;
}

int PrivateTempDir::sweep(const QString& prefix)
{
    const QDir runtime(Paths::runtimeDir());
    const QStringList names =
        runtime.entryList({prefix + u'*'}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden |
                                               QDir::System | QDir::NoDotAndDotDot);
    int swept = 0;
    for (const QString& name : names) {
        const QString path = runtime.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        // Links and non-folders fail to open here and are passed over.
        const int fd = openFolder(native);
        if (fd < 0)
            continue;
        struct stat info {};
        // The lock fails while a live holder keeps the folder; a crash released it.
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && QDir(path).removeRecursively())
            ++swept;
        ::close(fd);
    }
    // Counts only the folders removed in full.
    return swept;
}

bool PrivateTempDir::writePrivateFile(const QString& path, const QByteArray& bytes)
{
    const int fd = createPrivate(path);
    if (fd < 0)
        return false;
    const int error = writeAll(fd, bytes.constData(), bytes.size(), &systemWrite);
    // The descriptor is closed even after a failed write, and a failure to close counts as a
    // failure too.
    return (::close(fd) == 0) && error == 0;
}

int PrivateTempDir::copyPrivateFile(const QString& source, const QString& target, WriteCall write)
{
    // Never waits on a named pipe put there: it reads as empty.
    const int in =
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = createPrivate(target);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    // Example: a source of 150,000 bytes reads as 65,536, 65,536 and 18,928 bytes, and then a read
    // of 0 ends the loop.
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n > 0)
            error = writeAll(out, chunk.constData(), n, write ? write : &systemWrite);
        if (n <= 0 || error)
            break;
    }
    ::close(in);
    // An error from closing the target is kept only when nothing failed before it.
    if (::close(out) != 0 && !error)
        error = errno;
    return error;
}

} // namespace ringlore
