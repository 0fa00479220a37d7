#include "sync/QueueFile.h"

#include "support/ScratchHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

PendingCall call(const char* id, double appleDate)
{
    RawCallRow r;
    r.uniqueID = QString::fromLatin1(id);
    r.appleDate = appleDate;
    r.duration = 10;
    r.address = QStringLiteral("+4930123");
    return PendingCall::fromRow(r);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(QueueFileTest, RoundTripCreatesDirectoryAndWritesCompactArray)
{
    ScratchHome home;
    QueueFile queue;
    EXPECT_EQ(queue.path(), home.path() + QStringLiteral("/RingloreMacOs/queue.json"));
    EXPECT_TRUE(queue.load().empty());

    std::vector<PendingCall> calls = {call("A", 700000000.25), call("B", 700000100.5)};
    calls[1].countryCode = QStringLiteral("de");
    ASSERT_TRUE(queue.save(calls));
    EXPECT_EQ(queue.load(), calls);

    QFile f(queue.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("[{"));
    EXPECT_FALSE(bytes.contains('\n'));
}

TEST(QueueFileTest, BadFilesGiveTheValidEntriesOnly)
{
    ScratchHome home;
    QueueFile queue;
    const QByteArray valid = QJsonDocument(call("A", 1).toJson()).toJson(QJsonDocument::Compact);
    struct Case {
        QByteArray content;
        size_t expected;
    };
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
