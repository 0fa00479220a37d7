/*
 * Checks the private-file helpers: Settings files and their folders end up owner-only under a
 * permissive umask, makeFolder tightens folders it makes or finds, and PrivateTempDir makes
 * owner-only folders in the runtime directory that go with their holder. A sweep removes leftover
 * prefixed folders only when they are real folders of the current user and unheld. ScratchHome
 * gives each test its own home and runtime directory. copyPrivateFile is driven through an
 * injected write call to check short writes and a write that takes nothing.
 */
#include "platform/PrivateFiles.h"

#include "platform/FileSystemError.h"
#include "platform/PrivateTempDir.h"
#include "platform/Settings.h"
#include "support/FileContents.h"
#include "support/ScratchHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Returns only the permission and special bits, or 0 if lstat fails, which no check below expects;
// lstat reports a symlink itself rather than its target.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The usual umask of a desktop session, for the life of the object.
struct UsualUmask {
    // Umask 022 leaves new files readable by group and others, so any owner-only mode seen below
    // comes from the code, not the mask.
    UsualUmask() : saved(::umask(022)) {}
    ~UsualUmask() { ::umask(saved); }
    mode_t saved;
};

} // namespace

TEST(PrivateFiles, TheSettingsFileIsTheUsersAloneWhateverTheUmask)
{
    UsualUmask umask;
    ScratchHome home;
    // The app's own settings, and a file an older version left readable by all.
    Settings native;
    native.setValue("accountEmail", "ada@example.org");
    // A default QSettings names the app's own settings path, which must lie inside the scratch
    // home.
    const QString nativeFile = QSettings().fileName();
    ASSERT_TRUE(nativeFile.startsWith(home.path()));
    const QString old = home.path() + "/old/settings.ini";
    writeFile(old, "x");
    // Mode 0644: owner read and write, group and others read.
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther);

    Settings reopened(old);
    EXPECT_EQ(modeOf(old), 0600u) << "closed when opened, before any write";
    reopened.setValue("lastZPK", 7);
    for (const QString& file : {nativeFile, old}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(modeOf(file), 0600u);
        // The folder holding each file must be owner-only too.
        EXPECT_EQ(modeOf(QFileInfo(file).absolutePath()), 0700u);
    }
    QFile written(old); // on disk at once, not only in this process's cache
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("lastZPK=7"));
}

TEST(PrivateFiles, MakeFolderClosesAnExistingFolderAndRefusesAFile)
{
    UsualUmask umask;
    ScratchHome home;
    const QString fresh = home.path() + "/a/b/fresh";
    EXPECT_EQ(PrivateFiles::makeFolder(fresh), QString());
    EXPECT_EQ(modeOf(fresh), 0700u);
    EXPECT_EQ(modeOf(home.path() + "/a/b"), 0755u) << "the parents are not ours";

    const QString open = home.path() + "/open";
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    EXPECT_EQ(PrivateFiles::makeFolder(open), QString());
    EXPECT_EQ(modeOf(open), 0700u);

    writeFile(home.path() + "/file", "x");
    // A file at the path makes makeFolder return a non-empty error text instead of succeeding.
    EXPECT_NE(PrivateFiles::makeFolder(home.path() + "/file"), QString());
}

TEST(PrivateTempDir, AHeldFolderIsLockedAndGoesWithItsHolder)
{
    ScratchHome home;
    QString path;
    {
        PrivateTempDir held(QStringLiteral("RingloreMacOs-"));
        path = held.path();
        EXPECT_TRUE(path.startsWith(home.runtimeDir() + "/RingloreMacOs-"));
        EXPECT_EQ(modeOf(path), 0700u);
        writeFile(path + "/CallHistory.storedata", "x");
        // A folder still held is not swept, so the count is zero and its contents stay.
        EXPECT_EQ(PrivateTempDir::sweep(QStringLiteral("RingloreMacOs-")), 0) << "in use";
        EXPECT_TRUE(QFileInfo::exists(path + "/CallHistory.storedata"));
    }
    // Destroying the holder deletes the folder along with its contents.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(PrivateTempDir, TheSweepTakesOnlyOurOwnUnheldFolders)
{
    ScratchHome home;
    const QString runtime = home.runtimeDir();
    const QString prefix = QStringLiteral("RingloreMacOs-");
    // Left by a crash: a copy and its companion files.
    writeFile(runtime + "/RingloreMacOs-LEFT/CallHistory.storedata", "x");
    writeFile(runtime + "/RingloreMacOs-LEFT/CallHistory.storedata-wal", "x");
    // Not ours to take.
    writeFile(runtime + "/Other-KEEP/file", "x");
    writeFile(runtime + "/RingloreMacOs-FILE", "x");
    writeFile(home.path() + "/elsewhere/precious", "x");
    // A prefixed link pointing outside must stay a link, and nothing must be deleted through it.
    ASSERT_TRUE(QFile::link(home.path() + "/elsewhere", runtime + "/RingloreMacOs-LINK"));
    // Kept in an optional so the holder can be released midway through the test.
    std::optional<PrivateTempDir> held(std::in_place, prefix);
    const bool root = ::geteuid() == 0;
    if (root) { // a folder of another user, which only root can make
        writeFile(runtime + "/RingloreMacOs-THEIRS/file", "x");
        // Handing the folder to another uid checks that the sweep skips folders the current user
        // does not own.
        ASSERT_EQ(
            ::chown(QFile::encodeName(runtime + "/RingloreMacOs-THEIRS").constData(), 65534, 65534),
            0);
    }

    // Of all the prefixed entries only the LEFT folder is taken, so the count is one.
    EXPECT_EQ(PrivateTempDir::sweep(prefix), 1);
    EXPECT_FALSE(QFileInfo::exists(runtime + "/RingloreMacOs-LEFT"));
    EXPECT_TRUE(QFileInfo::exists(runtime + "/Other-KEEP/file"));
    EXPECT_TRUE(QFileInfo::exists(runtime + "/RingloreMacOs-FILE"));
    EXPECT_TRUE(QFileInfo(runtime + "/RingloreMacOs-LINK").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/elsewhere/precious"));
    EXPECT_TRUE(QFileInfo::exists(held->path()));
    if (root) {
        EXPECT_TRUE(QFileInfo::exists(runtime + "/RingloreMacOs-THEIRS/file"));
    }

    const QString once = held->path();
    held.reset(); // its holder gone without a crash: nothing left to sweep
    EXPECT_FALSE(QFileInfo::exists(once));
    // The held folder went with its holder, so there is nothing to take.
    EXPECT_EQ(PrivateTempDir::sweep(prefix), 0);
}

TEST(PrivateTempDir, AFolderThatCannotBeMadeThrowsWithTheReasonOfItsFailure)
{
    ScratchHome home;
    writeFile(home.runtimeDir() + "/blocked", "x"); // a file where a folder would have to be
    try {
        // The prefix reaches through the file named blocked, so making the folder fails with
        // ENOTDIR and the exception carries that code.
        PrivateTempDir dir(QStringLiteral("blocked/RingloreMacOs-"));
        FAIL() << "expected a FileSystemError";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.code(), ENOTDIR);
    }
}

TEST(PrivateTempDir, ACopyWhoseWriteTakesNothingSaysEioNotAStaleError)
{
    ScratchHome home;
    const QString source = home.path() + "/source";
    writeFile(source, QByteArray(200000, 'c'));

    // A device that takes part of each write, then nothing at all without naming an error.
    static int calls = 0;
    // The static counter outlives one run of the test, so it is reset before each use.
    calls = 0;
    const PrivateTempDir::WriteCall stalls = [](int fd, const void* data, size_t size) {
        // Three writes of at most 1000 bytes succeed, then every later call returns zero with
        // 200000 bytes still to go.
        if (++calls > 3)
            return ssize_t(0);
        return ::write(fd, data, std::min<size_t>(size, 1000));
    };
    errno = EACCES; // left by an earlier call: no reason of this copy's
    // A write that takes zero bytes must end the copy with EIO rather than loop, and the stale
    // EACCES must not be reported.
    EXPECT_EQ(PrivateTempDir::copyPrivateFile(source, home.path() + "/stalled", stalls), EIO);

    const PrivateTempDir::WriteCall trickles = [](int fd, const void* data, size_t size) {
        return ::write(fd, data, std::min<size_t>(size, 4096));
    };
    // Writes of at most 4096 bytes must be repeated until all 200000 bytes arrive, and the
    // finished copy is owner-only.
    EXPECT_EQ(PrivateTempDir::copyPrivateFile(source, home.path() + "/copy", trickles), 0);
    QFile copy(home.path() + "/copy");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(200000, 'c'));
    EXPECT_EQ(modeOf(home.path() + "/copy"), 0600u);
}
