/*
 * Tests QueueFile, the store of pending calls kept as a compact JSON array under the scratch home.
 * Each test builds a ScratchHome before the QueueFile so that the queue's path falls inside it,
 * then saves, loads or writes raw bytes at that path. Round trips, damaged content, permission
 * bits, a failing flush and a named pipe at the path are each checked for what load and save
 * return and what error text they give.
 */
#include "sync/QueueFile.h"

#include "support/CallRows.h"
#include "support/FailingSync.h"
#include "support/FileContents.h"
#include "support/HangGuard.h"
#include "support/ScratchHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Builds one queued call from a fixture row with the given id and date; every other field is
// fixed, so two calls built alike compare equal, as the loads below rely on.
PendingCall call(const char* id, double appleDate)
{
    return PendingCall::fromRow(CallRowBuilder()
                                    .id(QString::fromLatin1(id))
                                    .appleDate(appleDate)
                                    .duration(10)
                                    .address(QStringLiteral("+4930123")));
}

} // namespace

TEST(QueueFileTest, RoundTripCreatesDirectoryAndWritesCompactArray)
{
    // Built before the queue, so that the queue's path lies under this home, as the next check
    // expects.
    ScratchHome home;
    QueueFile queue;
    EXPECT_EQ(queue.path(), home.path() + QStringLiteral("/RingloreMacOs/queue.json"));
    // Nothing is on disk yet: loading a missing file gives an empty queue.
    EXPECT_TRUE(queue.load().empty());

    // The fractional dates, and the country code set on the second call only, check that these
    // fields come back unchanged through JSON.
    std::vector<PendingCall> calls = {call("A", 700000000.25), call("B", 700000100.5)};
    calls[1].countryCode = QStringLiteral("de");
    ASSERT_TRUE(queue.save(calls));
    EXPECT_EQ(queue.load(), calls);

    QFile f(queue.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Compact output: the file starts straight with an array of objects and holds no newline.
    EXPECT_TRUE(bytes.startsWith("[{"));
    EXPECT_FALSE(bytes.contains('\n'));
}

TEST(QueueFileTest, BadFilesGiveTheValidEntriesOnly)
{
    ScratchHome home;
    QueueFile queue;
    // One well-formed entry in compact JSON, used to build files that mix good and bad entries.
    const QByteArray valid = QJsonDocument(call("A", 1).toJson()).toJson(QJsonDocument::Compact);
    struct Case {
        QByteArray content;
        size_t expected;
    };
    // An empty file, text that is not JSON, a lone object instead of an array and a truncated
    // array each give nothing; in the mixed array only the two valid entries are kept, and the
    // numeric callID, the bare 7 and the null are skipped.
    const Case cases[] = {
        {"", 0},
        {"not json", 0},
        {"{\"callID\":\"A\"}", 0},
        {"[" + valid + ",", 0}, // truncated
        {"[" + valid + ",{\"callID\":3}," + valid + ",7,null]", 2},
    };
    for (const Case& c : cases) {
        writeFile(queue.path(), c.content);
        EXPECT_EQ(queue.load().size(), c.expected) << c.content.constData();
    }
}

TEST(QueueFileTest, TheQueueIsTheUsersAloneAndAFailedWriteSaysWhy)
{
    // With umask 022, a plainly created folder would be 0755 and a file 0644, so the modes checked
    // below come from the save itself; the old umask is put back once those checks are done.
    const mode_t umask = ::umask(022);
    ScratchHome home;
    QueueFile queue;
    const QString folder = QFileInfo(queue.path()).absolutePath();
    // Keeps only the permission bits of the path, leaving out its file type.
    const auto mode = [](const QString& path) {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    };
    ASSERT_TRUE(queue.save({call("A", 1)}));
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(queue.path()), 0600u);

    // Left open by an older version.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ::chmod(QFile::encodeName(queue.path()).constData(), 0644);
    // A save over a folder and a file already open to group and others narrows both back to the
    // user alone.
    ASSERT_TRUE(queue.save({call("A", 1), call("B", 2)}));
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(queue.path()), 0600u);
    ::umask(umask);

    QDir(folder).removeRecursively();
    // A plain file where the folder belongs means the folder cannot be made, so the save fails and
    // fills in the error text.
    writeFile(folder, "a file where the folder belongs");
    QString error;
    EXPECT_FALSE(queue.save({call("A", 1)}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A queue that may not be on disk is not saved: the caller holds on to what depends on it.
TEST(QueueFileTest, AFlushThatFailsIsAFailedSave)
{
    ScratchHome home;
    QueueFile queue;
    ASSERT_TRUE(queue.save({call("A", 1)}));
    {
        // Scoped so that only the second save meets the failing flush.
        const FailingSync disk;
        QString error;
        EXPECT_FALSE(queue.save({call("A", 1), call("B", 2)}, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The failed save left the earlier queue in place: a save that cannot be flushed does not
    // replace what was on disk.
    EXPECT_EQ(queue.load(), std::vector<PendingCall>{call("A", 1)});
}

// What another program put at the queue's path in place of a file is refused unopened, or
// opened without waiting (a named pipe nobody writes), and never read as a queue.
TEST(QueueFileTest, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    ScratchHome home;
    QueueFile queue;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(queue.path()).absolutePath()));
    // A named pipe with no writer: a blocking open for reading would wait forever, which the guard
    // below is there to catch.
    ASSERT_EQ(::mkfifo(QFile::encodeName(queue.path()).constData(), 0600), 0);
    const HangGuard guard("Loading a queue file that is a named pipe");
    QString error;
    EXPECT_TRUE(queue.load(&error).empty());
    // The engine tests expect this same text at the end of their status line.
    EXPECT_EQ(error, QStringLiteral("it is not a regular file"));

    // A missing file is an empty queue, and no failure.
    ASSERT_TRUE(QFile::remove(queue.path()));
    error.clear();
    EXPECT_TRUE(queue.load(&error).empty());
    EXPECT_TRUE(error.isEmpty());
}
