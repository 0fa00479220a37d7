#include "platform/PrivateTempDir.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ringlore {

QString PrivateTempDir::create(const QString& prefix)
{
    const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = Paths::runtimeDir() + QLatin1Char('/') + name;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return {};
    return path;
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
