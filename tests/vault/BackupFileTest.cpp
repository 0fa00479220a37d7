/*
 * Checks BackupFile::read, run to completion through runTask. It reads on a thread other than the
 * caller's, and it gives bytes only for a regular file of at most BackupFile::maxBytes; for any
 * other path it reports a Failure kind instead. Every file the cases use is made under a
 * ScratchHome, so nothing outside that directory is touched.
 */
#include "vault/BackupFile.h"

#include "support/RunTask.h"
#include "support/ScratchHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace ringlore;
using namespace ringlore::test;

// The file is read on a worker thread: /proc/thread-self/comm names the thread that reads it.
TEST(BackupFileTest, TheFileIsReadOnAWorkerThread)
{
    const QString threadName = QStringLiteral("/proc/thread-self/comm");
    QFile own(threadName);
    if (!own.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no /proc/thread-self";
    // The caller's own thread name, read before the task runs. The task reads the same path, which
    // resolves to whichever thread opens it, so equal bytes would mean the read ran on this
    // thread.
    const QByteArray mainThread = own.readAll();
    const BackupFile::Contents read = runTask(BackupFile::read(threadName));
    ASSERT_TRUE(read.bytes);
    EXPECT_FALSE(read.bytes->isEmpty());
    EXPECT_NE(*read.bytes, mainThread);
}

// Nothing else is opened; a file above the limit is not read at all (a sparse one here, which
// takes no room on disk). What a regular file holds comes as it is, for the import to judge.
TEST(BackupFileTest, OnlyARegularFileOfAtMostTheLimitIsRead)
{
    const ScratchHome home;
    const QString pipe = home.path() + QStringLiteral("/pipe.rlvault");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString folder = home.path() + QStringLiteral("/folder.rlvault");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString large = home.path() + QStringLiteral("/large.rlvault");
    QFile sparse(large);
    // Resizing without writing makes a file of maxBytes + 1 bytes, one past the limit and so the
    // smallest size that must come back as tooLarge.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(BackupFile::maxBytes + 1));
    sparse.close();
    const QByteArray backup = "{\"format\":\"rlvault\"}";
    const QString small = home.path() + QStringLiteral("/small.rlvault");
    QFile text(small);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write(backup) > 0);
    text.close();
    const QByteArray latin1 = "{\"format\":\"caf\xE9\"}";
    const QString notUtf8 = home.path() + QStringLiteral("/latin1.rlvault");
    QFile bytes(notUtf8);
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly) && bytes.write(latin1) > 0);
    bytes.close();

    using Failure = BackupFile::Contents::Failure;
    // Each case gives either an expected Failure, or, when failure is empty, the exact bytes the
    // read must return.
    const struct {
        const char* what;
        QString path;
        std::optional<Failure> failure;
        QByteArray bytes;
    } cases[] = {
        {"a named pipe", pipe, Failure::notRegular, {}},
        {"a folder", folder, Failure::notRegular, {}},
        {"a device", QStringLiteral("/dev/zero"), Failure::notRegular, {}},
        {"missing", home.path() + QStringLiteral("/missing.rlvault"), Failure::unreadable, {}},
        {"above the limit", large, Failure::tooLarge, {}},
        {"a backup", small, std::nullopt, backup},
        {"not UTF-8", notUtf8, std::nullopt, latin1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BackupFile::Contents read = runTask(BackupFile::read(c.path));
        // On failure only the Failure kind is compared and bytes must be empty. On success the
        // bytes are compared whole, so the not-UTF-8 case shows the content is handed back without
        // being decoded or judged.
        if (c.failure) {
            EXPECT_FALSE(read.bytes);
            EXPECT_EQ(read.failure, *c.failure);
        } else {
            EXPECT_EQ(read.bytes, c.bytes);
        }
    }
}
