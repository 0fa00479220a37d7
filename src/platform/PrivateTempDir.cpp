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

QString PrivateTempDir::copyPrivateFile(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    const int fd = createPrivate(target);
    if (fd < 0)
        return QString::fromLocal8Bit(strerror(errno));
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    QString error;
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0)
            error = in.errorString();
        else if (n > 0 && !writeAll(fd, chunk.constData(), n))
            error = QString::fromLocal8Bit(strerror(errno));
        if (n <= 0 || !error.isEmpty())
            break;
    }
    if (::close(fd) != 0 && error.isEmpty())
        error = QString::fromLocal8Bit(strerror(errno));
    return error;
}

} // namespace ringlore
