#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace ringlore::AtomicFile {

namespace {

std::atomic<Sync> currentSync{&::fsync};
std::atomic<Write> currentWrite{&::writev};

// Writes the pieces to fd in order, many to a system call; 0, or the errno value of the failure.
int writeAll(int fd, std::span<const QByteArrayView> pieces)
{
    const Write writeSome = currentWrite.load();
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    for (const QByteArrayView piece : pieces)
        if (!piece.isEmpty())
            vectors.push_back({const_cast<char*>(piece.data()), std::size_t(piece.size())});
    std::span<iovec> left(vectors);
    while (!left.empty()) {
        const ssize_t written =
            writeSome(fd, left.data(), int(std::min<std::size_t>(left.size(), IOV_MAX)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A file that takes nothing would be asked again for ever.
        if (written == 0)
            return EIO;
        // Past the pieces written whole, then into the one written in part.
        std::size_t done = std::size_t(written);
        while (!left.empty() && done >= left.front().iov_len) {
            done -= left.front().iov_len;
            left = left.subspan(1);
        }
        if (done > 0) {
            left.front().iov_base = static_cast<char*>(left.front().iov_base) + done;
            left.front().iov_len -= done;
        }
    }
    return 0;
}

} // namespace

Outcome replace(const QString& path, std::span<const QByteArrayView> pieces, QString* error)
{
    const auto fail = [error](Outcome outcome, const QString& reason) {
        if (error)
            *error = reason;
        return outcome;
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
        return fail(Outcome::failed, QStringLiteral("the temporary file was not created: ") +
                                         qt_error_string(errno));
    // The step that failed first, and its errno value.
    const char* step = "written";
    int failure = ::fchmod(fd, 0600) != 0 ? errno : writeAll(fd, pieces);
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
        return fail(Outcome::failed,
                    QStringLiteral("the temporary file was not %1: ").arg(QLatin1StringView(step)) +
                        qt_error_string(failure));
    }

    // Until the folder is flushed, a power cut may bring the old file back.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || sync(dir) != 0) {
        const int folderFailure = errno;
        if (dir >= 0)
            ::close(dir);
        return fail(Outcome::unconfirmed, QStringLiteral("the folder was not flushed to disk: ") +
                                              qt_error_string(folderFailure));
    }
    ::close(dir);
    return Outcome::written;
}

bool write(const QString& path, QByteArrayView contents, QString* error)
{
    return replace(path, std::span(&contents, 1), error) == Outcome::written;
}

Sync setSync(Sync sync)
{
    return currentSync.exchange(sync);
}

Write setWrite(Write write)
{
    return currentWrite.exchange(write);
}

} // namespace ringlore::AtomicFile
