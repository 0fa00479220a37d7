/*
 * Checks that RegularFile::open opens regular files, links to them included, and refuses every
 * other kind of path at once: pipes, folders, sockets and devices as notRegular, missing paths and
 * paths below a file as missing. The cases run under a HangGuard named for the pipe case.
 */
#include "platform/RegularFile.h"

#include "support/FileContents.h"
#include "support/HangGuard.h"
#include "support/QtPrinting.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

using Kind = RegularFile::Refusal::Kind;

// A socket file that stays at path after its socket is closed.
bool makeSocketFile(const QString& path)
{
    // sun_path must hold the path plus a terminating zero, so a path as long as the array is
    // refused; the zeroed address supplies the terminator.
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(native.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    // Closing the socket leaves the bound socket file at the path.
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

// Only a regular file is opened, and it reads as usual; anything else another program may put
// at the path is refused at once, a named pipe nobody writes included.
TEST(RegularFile, OpensARegularFileAndRefusesEverythingElseAtOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("file.json");
    writeFile(file, "contents");
    const QString pipe = dir.filePath("pipe.json");
    // A pipe with no writer would block an ordinary open for reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socket = dir.filePath("socket.json");
    ASSERT_TRUE(makeSocketFile(socket));
    const QString link = dir.filePath("link.json");
    ASSERT_TRUE(QFile::link(file, link));
    const HangGuard guard("Opening a named pipe");

    const struct {
        const char* what;
        QString path;
        std::optional<Kind> refused;
    } cases[] = {
        {"a regular file", file, std::nullopt},
        {"a link to one", link, std::nullopt},
        {"a named pipe", pipe, Kind::notRegular},
        {"a folder", dir.path(), Kind::notRegular},
        {"a socket", socket, Kind::notRegular},
        {"a device", QStringLiteral("/dev/null"), Kind::notRegular},
        {"missing", dir.filePath("missing.json"), Kind::missing},
        {"below a file", file + QStringLiteral("/inside.json"), Kind::missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile opened;
        struct stat status {};
        const std::optional<RegularFile::Refusal> refusal =
            RegularFile::open(opened, c.path, &status);
        if (c.refused) {
            ASSERT_TRUE(refusal);
            EXPECT_EQ(refusal->kind, *c.refused);
            // Only a notRegular refusal carries this exact reason text; a missing path gives some
            // other reason.
            EXPECT_EQ(refusal->reason == QStringLiteral("it is not a regular file"),
                      c.refused == Kind::notRegular);
            // A refused path leaves the QFile closed.
            EXPECT_FALSE(opened.isOpen());
            continue;
        }
        // The refusal reason is printed only if this assertion fails.
        ASSERT_FALSE(refusal) << refusal->reason;
        EXPECT_EQ(opened.readAll(), "contents");
        // open fills status for the file it opened; 8 is the length of "contents".
        EXPECT_EQ(status.st_size, 8);
        // O_NONBLOCK must be clear on the returned handle.
        EXPECT_EQ(::fcntl(opened.handle(), F_GETFL) & O_NONBLOCK, 0) << "reads block as usual";
    }
}
