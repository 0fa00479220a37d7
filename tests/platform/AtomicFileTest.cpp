#include "platform/AtomicFile.h"

#include "platform/FileLock.h"
#include "platform/Settings.h"
#include "support/FailingSync.h"
#include "support/FileContents.h"
#include "support/FileModes.h"
#include "support/HangGuard.h"
#include "support/ScratchHome.h"
#include "support/ShortWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace ringlore;
using namespace ringlore::test;

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// More pieces than one system call takes, of a few bytes each, every seventh empty, with the
// whole they make in order.
struct Pieces {
    explicit Pieces(int count = 3 * IOV_MAX)
    {
        for (int i = 0; i < count; ++i)
            add(i % 7 == 0 ? QByteArray() : QByteArray::number(i) + ',');
    }
    void add(const QByteArray& piece)
    {
        held.push_back(piece);
        joined += piece;
    }
    std::vector<QByteArrayView> views() const { return {held.begin(), held.end()}; }

    std::vector<QByteArray> held;
    QByteArray joined;
};

} // namespace

TEST(AtomicFile, ReplacesTheFileWithAPrivateOneAndLeavesNothingElse)
{
    ScratchHome home;
    const Umask permissive(0);
    const QString path = home.path() + "/saved.json";
    ASSERT_TRUE(AtomicFile::write(path, "first"));
    EXPECT_EQ(fileContents(path), "first");
    EXPECT_EQ(permissionBits(path), 0600);

    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_TRUE(AtomicFile::write(path, QByteArray(100000, 'x')));
    EXPECT_EQ(fileContents(path), QByteArray(100000, 'x'));
    EXPECT_EQ(permissionBits(path), 0600);
    EXPECT_EQ(filesIn(home.path()), QStringList{"saved.json"});

    // Through a link, the file it names is replaced and the link stays.
    const QString link = home.path() + "/link.json";
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(AtomicFile::write(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileContents(path), "through the link");

    QString error;
    EXPECT_FALSE(AtomicFile::write(home.path() + "/missing/saved.json", "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// The pieces follow one another in the file as they stand, however many there are (more than
// one system call takes) and whatever their sizes, empty ones included.
TEST(AtomicFile, ReplacesTheFileByItsPiecesInOrder)
{
    ScratchHome home;
    const QString path = home.path() + "/pieces.json";
    Pieces pieces;
    pieces.add(QByteArray(5 << 20, 'z'));

    EXPECT_EQ(AtomicFile::replace(path, pieces.views()), AtomicFile::Outcome::written);
    EXPECT_EQ(fileContents(path), pieces.joined);
    EXPECT_EQ(filesIn(home.path()), QStringList{"pieces.json"});
}

// A write may take fewer bytes than it was given, ending inside a piece or past several, or be
// interrupted before taking any: the rest follows from where it stopped.
TEST(AtomicFile, ShortAndInterruptedWritesLeaveEveryPieceInOrder)
{
    struct Case {
        std::size_t atMost;
        bool interrupting;
    };
    const Case cases[] = {{1, false}, {3, true}, {4096, false}, {4096, true}};
    Pieces pieces;
    pieces.add(QByteArray(10000, 'z'));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.atMost << (c.interrupting ? " interrupted" : ""));
        ScratchHome home;
        const QString path = home.path() + "/pieces.json";
        const ShortWrites writes(c.atMost, c.interrupting);
        EXPECT_EQ(AtomicFile::replace(path, pieces.views()), AtomicFile::Outcome::written);
        EXPECT_EQ(fileContents(path), pieces.joined);
        const std::size_t least = (pieces.joined.size() + c.atMost - 1) / c.atMost;
        EXPECT_GE(std::size_t(writes.calls()), c.interrupting ? 2 * least : least);
    }
}

// A broken mount may answer a write with 0 bytes taken and no error: asking again would never
// end, so the save fails and the old file stays.
TEST(AtomicFile, AWriteThatTakesNothingFailsTheSave)
{
    const Pieces pieces;
    for (const bool interrupting : {false, true}) {
        SCOPED_TRACE(interrupting ? "interrupted first" : "at once");
        ScratchHome home;
        const QString path = home.path() + "/saved.json";
        ASSERT_TRUE(AtomicFile::write(path, "old"));
        const ShortWrites nothing(0, interrupting);
        QString error;
        EXPECT_EQ(AtomicFile::replace(path, pieces.views(), &error), AtomicFile::Outcome::failed);
        EXPECT_TRUE(error.contains(qt_error_string(EIO))) << error.toStdString();
        EXPECT_EQ(fileContents(path), "old");
        EXPECT_EQ(filesIn(home.path()), QStringList{"saved.json"});
    }
}

// A flush that fails is a failed save: a file flush leaves the old contents, a folder flush
// the new ones, unconfirmed, and either is reported.
TEST(AtomicFile, AFailedFlushIsAFailedSave)
{
    struct Case {
        const char* name;
        FailingSync::Failing failing;
        QByteArray left;
        AtomicFile::Outcome outcome;
    };
    const Case cases[] = {
        {"file", FailingSync::Failing::everything, "old", AtomicFile::Outcome::failed},
        {"folder", FailingSync::Failing::foldersOnly, "new", AtomicFile::Outcome::unconfirmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchHome home;
        const QString path = home.path() + "/saved.json";
        ASSERT_TRUE(AtomicFile::write(path, "old"));
        const FailingSync failing(c.failing);
        QString error;
        EXPECT_FALSE(AtomicFile::write(path, "new", &error));
        EXPECT_TRUE(error.contains(qt_error_string(EIO))) << error.toStdString();
        EXPECT_EQ(fileContents(path), c.left);
        EXPECT_EQ(filesIn(home.path()), QStringList{"saved.json"});

        const QByteArrayView again("again");
        EXPECT_EQ(AtomicFile::replace(path, std::span(&again, 1)), c.outcome);
    }
}

// Only what a replace of the file could have left goes: its exact temporary name, in the same
// case, with six characters of mkstemp's alphabet and the mark ".tmp". Names of the user's that
// only look alike stay (six letters alone may be a word), and so do the temporary files of
// other files and those of earlier versions, which had no mark.
TEST(AtomicFile, RemovesOnlyTheFilesTemporaryNamesExactly)
{
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {".vault.json.ringlore-Ab12Cd.tmp", true},
        {".vault.json.ringlore-000000.tmp", true},
        {".vault.json.ringlore-ZZZZZZ.tmp", true},
        {".vault.json.ringlore-backup", false},
        {".VAULT.JSON.RINGLORE-BACKUP", false},
        {".vault.json.ringlore-Ab12Cd", false},
        {".vault.json.ringlore-Ab12Cd.TMP", false},
        {".vault.json.RINGLORE-Ab12Cd.tmp", false},
        {".Vault.json.ringlore-Ab12Cd.tmp", false},
        {".vault.json.ringlore-Ab12C.tmp", false},
        {".vault.json.ringlore-Ab12Cde.tmp", false},
        {".vault.json.ringlore-Ab-2Cd.tmp", false},
        {".vault.json.ringlore-Ab.2Cd.tmp", false},
        {".vault.json.ringlore-Ab 2Cd.tmp", false},
        {".vault.json.ringlore-Ab_2Cd.tmp", false},
        {".vault.json.ringlore-Ab12C\xc3\xa9.tmp", false},
        {".vault.json.ringlore-backup.txt", false},
        {".vault.json.ringlore-.tmp", false},
        {"vault.json.ringlore-Ab12Cd.tmp", false},
        {".vault.json.legacy.ringlore-Ab12Cd.tmp", false},
        {".other.json.ringlore-Ab12Cd.tmp", false},
    };
    ScratchHome home;
    const QString path = home.path() + "/vault.json";
    ASSERT_TRUE(AtomicFile::write(path, "vault"));
    QStringList kept{"vault.json"};
    int removed = 0;
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        ASSERT_TRUE(AtomicFile::write(home.path() + u'/' + name, "the user's")) << c.name;
        if (c.removed)
            ++removed;
        else
            kept << name;
    }
    // And one as mkstemp names it.
    QByteArray made = QFile::encodeName(home.path() + "/.vault.json.ringlore-XXXXXX.tmp");
    const int fd = ::mkstemps(made.data(), 4);
    ASSERT_GE(fd, 0);
    ::close(fd);

    EXPECT_EQ(AtomicFile::removeLeftovers(path), removed + 1);
    kept.sort();
    QStringList left = filesIn(home.path());
    left.sort();
    EXPECT_EQ(left, kept);
}

TEST(AtomicFile, SettingsReportAChangeThatDidNotReachTheDisk)
{
    ScratchHome home;
    Settings settings(home.settingsPath());
    EXPECT_TRUE(settings.setValue("lastZPK", 7));
    {
        const FailingSync failing;
        EXPECT_FALSE(settings.setValue("lastZPK", 8));
        EXPECT_FALSE(settings.remove("lastZPK"));
    }
    EXPECT_TRUE(settings.setValue("lastZPK", 9));
    EXPECT_TRUE(fileContents(home.settingsPath()).contains("lastZPK=9"));
    EXPECT_EQ(permissionBits(home.settingsPath()), 0600);
}

TEST(FileLock, ASecondLockOnThePathFailsUntilTheFirstGoes)
{
    ScratchHome home;
    const QString folder = home.path() + "/held";
    QDir().mkpath(folder);
    for (const QString& path : {folder, home.settingsPath()}) {
        SCOPED_TRACE(path.toStdString());
        QFile(path).open(QIODevice::WriteOnly | QIODevice::Append);
        std::optional<FileLock> first(std::in_place, path);
        ASSERT_TRUE(first->isHeld());
        for (int attempt = 0; attempt < 20; ++attempt) {
            const FileLock second(path);
            EXPECT_FALSE(second.isHeld());
            EXPECT_EQ(second.error(), EWOULDBLOCK);
        }
        first.reset();
        EXPECT_TRUE(FileLock(path).isHeld());
    }
    const FileLock missing(home.path() + "/missing");
    EXPECT_FALSE(missing.isHeld());
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_FALSE(QFile::exists(home.path() + "/missing")) << "nothing is created";
}

namespace {

// Whether someone waits for the lock of the path, as a lock that waits marks it.
bool waitedFor(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_len = 1;
    const bool marked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return marked;
}

} // namespace

// flock favours nobody; a holder that lets go and comes straight back lets the one that was
// waiting have the lock first, and a wait ends when it is stopped.
TEST(FileLock, AHolderComingBackLetsTheOneWaitingGoFirst)
{
    ScratchHome home;
    const QString folder = home.path() + "/held";
    QDir().mkpath(folder);
    std::optional<FileLock> first(std::in_place, folder);
    std::atomic<int> turns{0};
    int waiterTurn = 0;
    std::thread waiter([&] {
        const FileLock lock(folder, {std::chrono::seconds(30), {}});
        EXPECT_TRUE(lock.isHeld());
        waiterTurn = ++turns;
    });
    while (!waitedFor(folder))
        std::this_thread::yield();
    first.reset();
    {
        const FileLock back(folder, {std::chrono::seconds(30), {}});
        EXPECT_TRUE(back.isHeld());
        const int backTurn = ++turns;
        waiter.join();
        EXPECT_LT(waiterTurn, backTurn);
    }

    const FileLock holder(folder);
    std::stop_source stop;
    std::thread stopped([&] {
        const FileLock lock(folder, {std::chrono::seconds(30), stop.get_token()});
        EXPECT_FALSE(lock.isHeld());
        EXPECT_EQ(lock.error(), ECANCELED);
    });
    while (!waitedFor(folder))
        std::this_thread::yield();
    stop.request_stop();
    stopped.join();
    EXPECT_FALSE(waitedFor(folder));
}

// A named pipe another program put where the folder was is opened without waiting for a writer.
TEST(FileLock, ANamedPipeAtThePathIsNotWaitedFor)
{
    ScratchHome home;
    const QString pipe = home.path() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const HangGuard guard("Locking a named pipe");
    EXPECT_TRUE(FileLock(pipe).isHeld());
}

TEST(FileLock, WhatItHoldsIsPrivateOnlyWhenNobodyElseMayOpenIt)
{
    ScratchHome home;
    const QString folder = home.path() + "/held";
    QDir().mkpath(folder);
    for (const auto& [mode, isPrivate] : {std::pair{0700, true}, {0750, false}, {0701, false}}) {
        SCOPED_TRACE(mode);
        ::chmod(QFile::encodeName(folder).constData(), mode_t(mode));
        const FileLock lock(folder);
        ASSERT_TRUE(lock.isHeld());
        EXPECT_EQ(lock.isPrivate(), isPrivate);
    }
    EXPECT_FALSE(FileLock(home.path() + "/missing").isPrivate());
}
