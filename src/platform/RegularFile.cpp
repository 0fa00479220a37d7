/*
 * Opens a path for reading only when it names a regular file, checking it with stat before the
 * open and with fstat after, then hands the descriptor to a QFile.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ringlore::RegularFile {

namespace {

Refusal notRegular()
{
    return {Refusal::Kind::notRegular, QStringLiteral("it is not a regular file")};
}

Refusal failure(int error)
{
    // ENOENT or ENOTDIR means missing; any other error, EACCES for one, means unreadable.
    return {error == ENOENT || error == ENOTDIR ? Refusal::Kind::missing
                                                : Refusal::Kind::unreadable,
            qt_error_string(error)};
}

} // namespace

std::optional<Refusal> open(QFile& file, const QString& path, struct stat* status)
{
    // Releases whatever the file held before, so a failed open leaves it closed.
    file.close();
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return failure(errno);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    // Closes the descriptor on each refusal after the open; once the QFile owns it, the QFile
    // closes it.
    const auto refuse = [fd](const Refusal& refusal) {
        ::close(fd);
        return refusal;
    };
    if (::fstat(fd, &info) != 0)
        return refuse(failure(errno));
    if (!S_ISREG(info.st_mode))
        return refuse(notRegular());
    // A regular file reads the same either way; whoever reads it expects blocking reads.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(failure(errno));
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return refuse({Refusal::Kind::unreadable, file.errorString()});
    // Receives the fstat of the opened file, not the earlier stat of the path.
    if (status)
        *status = info;
    return std::nullopt;
}

} // namespace ringlore::RegularFile
