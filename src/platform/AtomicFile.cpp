#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ringlore::AtomicFile {

namespace {

std::atomic<Sync> currentSync{&::fsync};

// Writes the whole of contents to fd; 0, or the errno value of the failure.
int writeAll(int fd, QByteArrayView contents)
{
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return EBADF;
    if (file.write(contents.data(), contents.size()) == contents.size() && file.flush())
        return 0;
    return errno ? errno : EIO;
}

} // namespace

bool write(const QString& path, QByteArrayView contents, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const Sync sync = currentSync.load();
    // A link stays: the file it names is the one replaced.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QFileInfo info(resolved.isEmpty() ? path : resolved);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    QByteArray temporary = target + ".XXXXXX";

    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("the temporary file was not created: ") +
                    qt_error_string(errno));
    // The step that failed first, and its errno value.
    const char* step = "written";
    errno = 0;
    int failure = ::fchmod(fd, 0600) != 0 ? errno : writeAll(fd, contents);
    // A flush that fails leaves the data possibly unwritten: the save has failed.
    if (!failure && sync(fd) != 0) {
        failure = errno;
        step = "flushed to disk";
    }
    if (::close(fd) != 0 && !failure) {
        failure = errno;
        step = "closed";
    }
    if (!failure && ::rename(temporary.constData(), target.constData()) != 0) {
        failure = errno;
        step = "renamed over the file";
    }
    if (failure) {
        ::unlink(temporary.constData());
        return fail(QStringLiteral("the temporary file was not %1: ").arg(QLatin1StringView(step)) +
                    qt_error_string(failure));
    }

    // Until the folder is flushed, a power cut may bring the old file back.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || sync(dir) != 0) {
        const int folderFailure = errno;
        if (dir >= 0)
            ::close(dir);
        return fail(QStringLiteral("the folder was not flushed to disk: ") +
                    qt_error_string(folderFailure));
    }
    ::close(dir);
    return true;
}

Sync setSync(Sync sync)
{
    return currentSync.exchange(sync);
}

} // namespace ringlore::AtomicFile
