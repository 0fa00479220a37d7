#include "sync/CallHistoryReader.h"

#include "platform/FileSystemError.h"
#include "support/CallHistoryFixture.h"
#include "support/ScratchHome.h"
#include "sync/ReaderError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <utime.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

const QString kAllRows =
    QString::fromLatin1(CallHistoryReader::selectColumns) +
    QStringLiteral(" WHERE ZSERVICE_PROVIDER = 'com.apple.Telephony' ORDER BY Z_PK");

FixtureRow row(qint64 pk, const char* id, const char* address)
{
    FixtureRow r;
    r.pk = pk;
    r.uniqueID = id ? std::optional(QString::fromUtf8(id)) : std::nullopt;
    r.address = address ? std::optional(QString::fromUtf8(address)) : std::nullopt;
    r.date = 700000000.5;
    r.duration = 42;
    return r;
}

ReadRowsResult readAll(CallHistoryReader& reader)
{
    Statement st = reader.prepare(kAllRows);
    return CallHistoryReader::readRows(st.get());
}

void setMtime(const QString& path, time_t seconds)
{
    struct utimbuf times {
        seconds, seconds
    };
    ::utime(QFile::encodeName(path).constData(), &times);
}

// Copies the database and its journal as they stand in the middle of a write, so the pair
// looks like the leftovers of a writer that died.
void leaveHotJournal(const QString& path)
{
    const QString scratch = path + QStringLiteral(".writer");
    QFile::copy(path, scratch);
    sqlite3* writer = nullptr;
    sqlite3_open(QFile::encodeName(scratch).constData(), &writer);
    sqlite3_exec(writer,
                 "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; CREATE TABLE FILL(X);"
                 "BEGIN; INSERT INTO FILL SELECT randomblob(2000) FROM "
                 "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<200) "
                 "SELECT i FROM n); UPDATE ZCALLRECORD SET ZDURATION = 1;",
                 nullptr, nullptr, nullptr);
    QFile::remove(path);
    QFile::copy(scratch, path);
    QFile::copy(scratch + QStringLiteral("-journal"), path + QStringLiteral("-journal"));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    QFile::remove(scratch);
}

class CallHistoryReaderTest : public ::testing::Test {
protected:
    ScratchHome home;
    QString db = home.callHistoryPath();
};

} // namespace

TEST_F(CallHistoryReaderTest, OpensLiveAndReadsRowsSkippingMissingIdsAndAddresses)
{
    FixtureRow full = row(1, "A", "+15550001");
    full.originated = 1;
    full.answered = 1;
    full.countryCode = QStringLiteral("us");
    FixtureRow emptyCountry = row(6, "F", "+15550006");
    emptyCountry.countryCode = QString();
    writeCallHistory(db, {full, row(2, nullptr, "x"), row(3, "C", nullptr), row(4, "", "y"),
                          row(5, "E", ""), emptyCountry});

    CallHistoryReader reader;
    ASSERT_TRUE(reader.openLive());
    EXPECT_FALSE(reader.snapshotDir());
    const ReadRowsResult result = readAll(reader);

    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.highestPk, 6);
    const RawCallRow& a = result.rows[0];
    EXPECT_EQ(a.pk, 1);
    EXPECT_EQ(a.uniqueID, "A");
    EXPECT_DOUBLE_EQ(a.appleDate, 700000000.5);
    EXPECT_EQ(a.originated, 1);
    EXPECT_EQ(a.answered, 1);
    EXPECT_DOUBLE_EQ(a.duration, 42);
    EXPECT_EQ(a.address, "+15550001");
    EXPECT_EQ(a.countryCode, QStringLiteral("us"));
    EXPECT_EQ(result.rows[1].countryCode, QString()); // empty text, not nil
    EXPECT_TRUE(result.rows[1].countryCode.has_value());
}

TEST_F(CallHistoryReaderTest, HighestPkCoversRunsOfSkippedRows)
{
    writeCallHistory(db, {row(7, nullptr, "x"), row(8, "", "y")});
    CallHistoryReader reader;
    ASSERT_TRUE(reader.openLive());
    const ReadRowsResult result = readAll(reader);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(result.highestPk, 8);
    EXPECT_EQ(result.stepped, 2);
}

TEST_F(CallHistoryReaderTest, StepErrorIsReportedAsIncompleteWithRowsSoFar)
{
    writeCallHistory(db, {row(1, "A", "1"), row(2, "B", "2")});
    CallHistoryReader reader;
    ASSERT_TRUE(reader.openLive());
    // The second row makes the expression fail at step time.
    Statement st = reader.prepare(
        kAllRows.left(kAllRows.indexOf(QStringLiteral(" WHERE"))) +
        QStringLiteral(" WHERE CASE WHEN Z_PK = 2 THEN abs(-9223372036854775807 - 1) ELSE 1 END"
                       " ORDER BY Z_PK"));
    const ReadRowsResult result = CallHistoryReader::readRows(st.get());
    EXPECT_EQ(result.rows.size(), 1u);
    EXPECT_FALSE(result.complete);
}

TEST_F(CallHistoryReaderTest, FallsBackToPrivateCopyWhenLiveOpenFails)
{
    // A crashed writer leaves a hot rollback journal: a read-only connection cannot roll it
    // back, while the private copy (which does not take the journal along) opens normally.
    writeCallHistory(db, {row(1, "A", "1")});
    leaveHotJournal(db);
    ASSERT_TRUE(QFileInfo::exists(db + QStringLiteral("-journal")));

    CallHistoryReader reader;
    EXPECT_FALSE(reader.openLive());
    EXPECT_FALSE(reader.isOpen());
    reader.openSnapshot();
    EXPECT_TRUE(reader.isOpen());
    EXPECT_EQ(readAll(reader).rows.size(), 1u);
}

TEST_F(CallHistoryReaderTest, SnapshotCopiesCompanionFilesPrivatelyAndCloseDeletesThem)
{
    writeCallHistory(db, {row(1, "A", "1")});
    QFile wal(db + QStringLiteral("-wal"));
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly)); // an empty WAL is valid
    wal.close();

    CallHistoryReader reader;
    reader.openSnapshot();
    ASSERT_TRUE(reader.snapshotDir());
    const QString dir = *reader.snapshotDir();
    EXPECT_TRUE(dir.startsWith(home.runtimeDir() + QStringLiteral("/RingloreMacOs-")));
    EXPECT_EQ(QFileInfo(dir).permissions() & 0x0077, 0); // no group or other bits
    const QString copy = dir + QStringLiteral("/CallHistory.storedata");
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("-wal")) ||
                !QFileInfo::exists(db + QStringLiteral("-wal")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readAll(reader).rows.size(), 1u);

    reader.close();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_FALSE(reader.isOpen());
    reader.close(); // harmless twice
}

TEST_F(CallHistoryReaderTest, SnapshotOfMissingDatabaseFailsAndLeavesNothing)
{
    CallHistoryReader reader;
    EXPECT_FALSE(reader.openLive());
    EXPECT_THROW(reader.openSnapshot(), ReaderError);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
}

TEST_F(CallHistoryReaderTest, NotSqliteFailsBothOpens)
{
    QDir().mkpath(QFileInfo(db).absolutePath());
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    CallHistoryReader reader;
    EXPECT_FALSE(reader.openLive());
    try {
        reader.openSnapshot();
        FAIL() << "expected a ReaderError";
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.kind(), ReaderError::Kind::Query);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Call history query failed: ")));
    }
    reader.close();
    EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
}

TEST_F(CallHistoryReaderTest, SchemaErrorNamesMissingColumnsInRequiredOrder)
{
    struct Case {
        QString createSql;
        QString expected;
    };
    const QString all =
        QStringLiteral("Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, ZDURATION, ZADDRESS, "
                       "ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER");
    const std::vector<Case> cases = {
        {QStringLiteral("CREATE TABLE OTHER (X)"),
         QStringLiteral("Call history schema changed (missing: ") + all +
             QStringLiteral("). Please update Ringlore Mac.")},
        {QStringLiteral("CREATE TABLE ZCALLRECORD (ZSERVICE_PROVIDER, ZADDRESS, Z_PK, ZDATE, "
                        "ZORIGINATED, ZANSWERED, ZEXTRA)"),
         QStringLiteral("Call history schema changed (missing: ZUNIQUE_ID, ZDURATION, "
                        "ZISO_COUNTRY_CODE). Please update Ringlore Mac.")},
    };
    for (const Case& c : cases) {
        writeCallHistoryWithColumns(db, c.createSql);
        CallHistoryReader reader;
        EXPECT_FALSE(reader.openLive());
        try {
            reader.openSnapshot();
            ADD_FAILURE() << "expected a schema error";
        } catch (const ReaderError& e) {
            EXPECT_EQ(e.kind(), ReaderError::Kind::SchemaChanged);
            EXPECT_EQ(e.description(), c.expected);
        }
        // The copy stays open until the next close.
        ASSERT_TRUE(reader.snapshotDir());
        EXPECT_TRUE(QFileInfo::exists(*reader.snapshotDir()));
        reader.close();
        EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
    }
}

TEST_F(CallHistoryReaderTest, ExtraColumnsAndOtherOrderPassTheSchemaCheck)
{
    writeCallHistoryWithColumns(
        db, QStringLiteral("CREATE TABLE ZCALLRECORD (ZEXTRA, ZSERVICE_PROVIDER, "
                           "ZISO_COUNTRY_CODE, ZADDRESS, ZDURATION, ZANSWERED, ZORIGINATED, "
                           "ZDATE, ZUNIQUE_ID, Z_PK)"));
    CallHistoryReader reader;
    EXPECT_TRUE(reader.openLive());
}

TEST_F(CallHistoryReaderTest, PrepareErrors)
{
    CallHistoryReader reader;
    try {
        reader.prepare(QStringLiteral("SELECT 1"));
        FAIL();
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Cannot open call history: closed"));
    }
    writeCallHistory(db, {});
    ASSERT_TRUE(reader.openLive());
    try {
        reader.prepare(QStringLiteral("SELECT nope FROM ZCALLRECORD"));
        FAIL();
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.kind(), ReaderError::Kind::Query);
        EXPECT_TRUE(e.message().contains(QStringLiteral("nope")));
    }
}

TEST_F(CallHistoryReaderTest, LockedDatabaseStillReadsOrFailsCleanly)
{
    writeCallHistory(db, {row(1, "A", "1")});
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    CallHistoryReader reader;
    if (reader.openLive()) {
        try {
            readAll(reader);
        } catch (const ReaderError& e) {
            EXPECT_EQ(e.kind(), ReaderError::Kind::Query);
        }
    }
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

TEST_F(CallHistoryReaderTest, LastModifiedIsTheLaterOfDatabaseAndWal)
{
    CallHistoryReader reader;
    EXPECT_FALSE(reader.lastModified());

    writeCallHistory(db, {});
    setMtime(db, 1'700'000'000);
    EXPECT_EQ(reader.lastModified()->toSecsSinceEpoch(), 1'700'000'000);

    QFile wal(db + QStringLiteral("-wal"));
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
    wal.close();
    QFile shm(db + QStringLiteral("-shm"));
    ASSERT_TRUE(shm.open(QIODevice::WriteOnly));
    shm.close();
    setMtime(db + QStringLiteral("-wal"), 1'700'000'500);
    setMtime(db + QStringLiteral("-shm"), 1'800'000'000); // does not count
    EXPECT_EQ(reader.lastModified()->toSecsSinceEpoch(), 1'700'000'500);

    setMtime(db, 1'700'000'900);
    EXPECT_EQ(reader.lastModified()->toSecsSinceEpoch(), 1'700'000'900);

    QFile::remove(db);
    EXPECT_EQ(reader.lastModified()->toSecsSinceEpoch(), 1'700'000'500);
}
