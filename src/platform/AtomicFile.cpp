#include "platform/AtomicFile.h"

#include <QDir>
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
#include <utility>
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

// The file a path names, its links followed, as replace writes it.
QFileInfo targetOf(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return QFileInfo(resolved.isEmpty() ? path : resolved);
}

// The temporary files of a target are hidden beside it and carry our name and a mark of their
// own, so that nobody takes one for a file of theirs: ".<name>.ringlore-", mkstemp's six
// random characters and ".tmp". Six letters alone could be a word: ".vault.json.ringlore-backup".
QString temporaryPrefix(const QFileInfo& target)
{
    return QLatin1Char('.') + target.fileName() + QStringLiteral(".ringlore-");
}

const QString temporarySuffix = QStringLiteral(".tmp");
constexpr qsizetype randomLength = 6;

// mkstemp draws its characters from the ASCII letters and digits.
bool isRandomCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// Exactly a name mkstemp made of the prefix, its case included: a name of the user's that
// merely looks alike is never taken for one.
bool isTemporaryName(const QString& name, const QString& prefix)
{
    return name.size() == prefix.size() + randomLength + temporarySuffix.size() &&
           name.startsWith(prefix) && name.endsWith(temporarySuffix) &&
           std::all_of(name.cbegin() + prefix.size(), name.cend() - temporarySuffix.size(),
                       isRandomCharacter);
}

// A temporary file being written: closed and removed on the way out unless it took the
// target's place, whether the replace returns or throws.
class Temporary {
public:
    explicit Temporary(const QFileInfo& target)
        : m_path(QFile::encodeName(target.absolutePath() + QLatin1Char('/') +
                                   temporaryPrefix(target) + QString(randomLength, u'X') +
                                   temporarySuffix)),
          m_fd(::mkostemps(m_path.data(), int(temporarySuffix.size()), O_CLOEXEC))
    {
    }
    ~Temporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed)
            ::unlink(m_path.constData());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return m_fd; }
    bool renameTo(const QByteArray& target)
    {
        m_renamed = ::rename(m_path.constData(), target.constData()) == 0;
        return m_renamed;
    }
    void close() { ::close(std::exchange(m_fd, -1)); }

private:
    QByteArray m_path;
    int m_fd;
    bool m_renamed = false;
};

// Flushes the folder, so that the rename survives a power cut: 0, or the errno value.
int syncFolder(const QByteArray& folder, Sync sync)
{
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int failure = dir < 0 || sync(dir) != 0 ? errno : 0;
    if (dir >= 0)
        ::close(dir);
    return failure;
}

} // namespace

Outcome replace(const QString& path, std::span<const QByteArrayView> pieces, QString* error,
                const Ownership& ownership)
{
    const auto fail = [error](Outcome outcome, const QString& reason) {
        if (error)
            *error = reason;
        return outcome;
    };
    const Sync sync = currentSync.load();
    // A link stays: the file it names is the one replaced.
    const QFileInfo info = targetOf(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    Temporary temporary(info);
    if (temporary.fd() < 0)
        return fail(Outcome::failed, QStringLiteral("the temporary file was not created: ") +
                                         qt_error_string(errno));
    // The step that failed first, and its errno value.
    const char* step = "written";
    int failure = ::fchmod(temporary.fd(), 0600) != 0 ? errno : writeAll(temporary.fd(), pieces);
    // A flush that fails leaves the data possibly unwritten: the save has failed.
    if (!failure && sync(temporary.fd()) != 0) {
        failure = errno;
        step = "flushed to disk";
    }
    if (!failure && ownership.mayReplace && !ownership.mayReplace())
        return fail(Outcome::refused, QStringLiteral("the file changed while it was written"));
    if (!failure && !temporary.renameTo(target)) {
        failure = errno;
        step = "renamed over the file";
    }
    if (failure)
        return fail(Outcome::failed,
                    QStringLiteral("the temporary file was not %1: ").arg(QLatin1StringView(step)) +
                        qt_error_string(failure));
    // Its own status, after the rename, which changes the status of the file renamed.
    if (ownership.written && ::fstat(temporary.fd(), ownership.written) != 0)
        *ownership.written = {};
    // Flushed already: a failure to close loses nothing.
    temporary.close();

    // Until the folder is flushed, a power cut may bring the old file back.
    if (const int folderFailure = syncFolder(QFile::encodeName(info.absolutePath()), sync))
        return fail(Outcome::unconfirmed, QStringLiteral("the folder was not flushed to disk: ") +
                                              qt_error_string(folderFailure));
    return Outcome::written;
}

bool write(const QString& path, QByteArrayView contents, QString* error)
{
    return replace(path, std::span(&contents, 1), error) == Outcome::written;
}

int removeLeftovers(const QString& path)
{
    const QFileInfo target = targetOf(path);
    const QString prefix = temporaryPrefix(target);
    int removed = 0;
    // Every name is matched here: QDir's own name filters ignore case, and take any character
    // for a wildcard.
    for (const QFileInfo& file : target.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden))
        if (isTemporaryName(file.fileName(), prefix) && !file.isSymLink() &&
            file.ownerId() == ::geteuid() && QFile::remove(file.filePath()))
            ++removed;
    return removed;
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
