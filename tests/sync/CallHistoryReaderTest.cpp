/*
 * Tests CallHistoryReader against SQLite files written into a scratch home: opening live or
 * through a private snapshot copy, the schema check, the exact query texts and what each query
 * returns, the skipping of rows with missing or malformed fields, per-query deadlines, file-type
 * checks and modification times. Most tests write a fixture database at the scratch path, open a
 * reader on it, then inspect the rows, complete flag, highestPk and stepped count of a
 * ReadRowsResult. Snapshot copies go under the scratch runtime directory, so several tests check
 * that directory is empty afterwards to show no copy outlived the reader. The helpers at the top
 * build fixture rows, raw SQL row texts and a damaged file whose rows are slow to read.
 */
#include "sync/CallHistoryReader.h"

#include "platform/FileSystemError.h"
#include "support/CallHistoryFixture.h"
#include "support/HangGuard.h"
#include "support/ScratchHome.h"
#include "sync/ReaderError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Builds a fixture row in which a null id or address becomes std::nullopt (no value) rather than
// an empty string, so tests can tell the two cases apart; date and duration are the same for every
// row.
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

// The nine columns the reader requires, in the order of its queries, with declared types; scripts
// prepend CREATE TABLE and a table name to it.
const char* const kColumns =
    "(Z_PK INTEGER PRIMARY KEY, ZUNIQUE_ID VARCHAR, ZDATE TIMESTAMP, ZORIGINATED INTEGER, "
    "ZANSWERED INTEGER, ZDURATION FLOAT, ZADDRESS VARCHAR, ZISO_COUNTRY_CODE VARCHAR, "
    "ZSERVICE_PROVIDER VARCHAR)";

// A well-formed telephony row as SQL text, with pk used for the id and the address suffix:
// goodRow(3) gives (3, 'ID-3', …, '+15550103', 'us', 'com.apple.Telephony').
QString goodRow(int pk)
{
    return QStringLiteral("(%1, 'ID-%1', 700000000.0, 0, 1, 42.0, '+1555010%1', 'us', "
                          "'com.apple.Telephony')")
        .arg(pk);
}

// Every telephony row of the fixtures, in ascending Z_PK.
ReadRowsResult readAll(CallHistoryReader& reader)
{
    // Starting after pk 0 with a limit of 1000 covers every fixture used here.
    return reader.newCallsAfter(0, 1000);
}

// Sets both access and modification time to seconds; the utime result is ignored, so a missing
// path simply leaves nothing changed.
void setMtime(const QString& path, time_t seconds)
{
    struct utimbuf times {
        seconds, seconds
    };
    ::utime(QFile::encodeName(path).constData(), &times);
}

// SQLite's variable-length integer in five bytes (values below 2^35).
QByteArray varint5(quint64 value)
{
    // Filled from the last byte backwards, seven bits at a time; only the last byte lacks the high
    // bit. For 300: 0x2c last, then 0x82, then three 0x80 bytes.
    QByteArray bytes(5, Qt::Uninitialized);
    for (int i = 4; i >= 0; --i, value >>= 7)
        bytes[i] = char((i < 4 ? 0x80 : 0) | (value & 0x7f));
    return bytes;
}

// Rewrites every row of a database of 512-byte pages (rows of at least 50 bytes, ids below
// 16384) to claim nearly 4 GB of payload, of which ZSERVICE_PROVIDER starts on the row's
// page and goes on to one overflow page appended to the file. Whenever SQLite reads past a
// row's page it first clears a map of the overflow pages the row claims, 33 MB: each row
// read costs milliseconds, or a tenth of a second where memory is slow to come by.
void claimHugePayloads(const QString& path)
{
    // Values are tied together: the payload, the record below and the overflow page all assume
    // 512-byte pages.
    constexpr int pageSize = 512;
    constexpr int localBytes = 39; // what the page keeps of such a row
    // 0xffffffff / 508 is 8454660, minus one is 8454659, times 508 is 4294966772, plus 39 gives
    // 4294966811: just under 2^32 and well inside the five-byte varint's range.
    constexpr quint64 payload = localBytes + (0xffffffffull / (pageSize - 4) - 1) * (pageSize - 4);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray data = file.readAll();
    // A partial trailing page would throw off the overflow page number computed next.
    ASSERT_EQ(data.size() % pageSize, 0);
    // Pages are numbered from 1, so the page appended after N pages is page N + 1.
    const quint32 overflowPage = quint32(data.size() / pageSize) + 1;
    QByteArray pageNumber(4, 0);
    qToBigEndian(overflowPage, pageNumber.data());

    // The header (its length; NULL Z_PK, a 2-byte ZUNIQUE_ID, a real ZDATE, one-byte
    // ZORIGINATED and ZANSWERED, a real ZDURATION, NULL ZADDRESS and ZISO_COUNTRY_CODE, a
    // 19-byte ZSERVICE_PROVIDER and a tenth column, a blob that takes the rest of the
    // payload), the values up to the provider, and the provider's first four bytes; the rest
    // of it is the zeros of the overflow page.
    QByteArray record = QByteArray::fromHex("0f 00 11 07 01 01 07 00 00 33") +
                        varint5(12 + 2 * (payload - 15 - 20 - 19));
    // Header 15 bytes (ten listed plus the five-byte blob length), values 20 bytes (2 + 8 + 1 + 1
    // + 8), then four provider bytes: 39 in all, matching localBytes; the blob length is the
    // payload less 15, 20 and the 19 provider bytes.
    record += "ID" + QByteArray(8, 0) + QByteArray(2, 1) + QByteArray(8, 0) + "com.";
    ASSERT_EQ(record.size(), localBytes);

    // Starts at the second page: the first begins with the file header, so its page header is not
    // at offset 0.
    for (qsizetype page = pageSize; page < data.size(); page += pageSize) {
        if (quint8(data[page]) != 0x0d) // only table leaves hold rows
            continue;
        // Leaf page headers hold the cell count at offset 3 and are followed, from offset 8, by
        // one two-byte cell offset per cell.
        const int cells = qFromBigEndian<quint16>(data.constData() + page + 3);
        for (int i = 0; i < cells; ++i) {
            const qsizetype cell =
                page + qFromBigEndian<quint16>(data.constData() + page + 8 + 2 * i);
            // A one-byte payload length, then the id in one or two bytes.
            const QByteArray rowid = data.mid(cell + 1, (quint8(data[cell + 1]) & 0x80) ? 2 : 1);
            // 5 + 1 or 2 + 39 + 4 bytes, 49 or 50 in all, written over the old cell in place; this
            // is why rows must be at least 50 bytes and ids below 16384 (two varint bytes).
            const QByteArray rewritten = varint5(payload) + rowid + record + pageNumber;
            data.replace(cell, rewritten.size(), rewritten);
        }
    }
    // Every row points to this single page, whose first four zero bytes mean it has no successor.
    data += QByteArray(pageSize, 0); // the overflow page: no next page, then zeros
    data.replace(28, 4, pageNumber); // the page count in the file header
    // The file only grows, so writing the whole buffer from offset 0 needs no truncation.
    file.seek(0);
    file.write(data);
}

// Members initialise in declaration order, so home exists before db asks it for the call history
// path.
class CallHistoryReaderTest : public ::testing::Test {
protected:
    ScratchHome home;
    QString db = home.callHistoryPath();
};

} // namespace

// Rows 2 and 3 lack an id or address, rows 4 and 5 have them empty; all four are dropped, leaving
// rows 1 and 6, yet highestPk still reaches 6.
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
    // A live open uses no private copy.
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
    // Both rows are skipped, so no returned row carries pk 8; highestPk and stepped come from the
    // rows stepped over.
    writeCallHistory(db, {row(7, nullptr, "x"), row(8, "", "y")});
    CallHistoryReader reader;
    ASSERT_TRUE(reader.openLive());
    const ReadRowsResult result = readAll(reader);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(result.highestPk, 8);
    EXPECT_EQ(result.stepped, 2);
}

// Rows are inserted as 1, 3, 2 but read in Z_PK order: row 1 is returned, stepping onto 2 fails,
// and row 3 is never reached.
TEST_F(CallHistoryReaderTest, StepErrorIsReportedAsIncompleteWithRowsSoFar)
{
    // The second row holds a value beyond the length bound: stepping onto it fails.
    writeCallHistoryWithColumns(
        db, QStringLiteral("CREATE TABLE ZCALLRECORD ") + kColumns +
                "; INSERT INTO ZCALLRECORD VALUES " + goodRow(1) + ", " + goodRow(3) +
                ", (2, 'ID-2', 0, 0, 0, 0, zeroblob(2000000), NULL, 'com.apple.Telephony')");
    CallHistoryReader reader;
    ASSERT_TRUE(reader.openLive());
    const ReadRowsResult result = readAll(reader);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].pk, 1);
    EXPECT_FALSE(result.complete);
}

TEST_F(CallHistoryReaderTest, FallsBackToPrivateCopyWhenLiveOpenFails)
{
    // A crashed writer leaves a hot rollback journal: a read-only connection cannot roll it
    // back, while the private copy (which does not take the journal along) opens normally.
    writeCallHistory(db, {row(1, "A", "1")});
    leaveHotJournal(db);
    ASSERT_TRUE(QFileInfo::exists(db + QStringLiteral("-journal")));

    // A failed live open leaves the reader closed, and the snapshot is then opened explicitly.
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
    // The copy directory is named with this prefix under the runtime directory.
    EXPECT_TRUE(dir.startsWith(home.runtimeDir() + QStringLiteral("/RingloreMacOs-")));
    EXPECT_EQ(QFileInfo(dir).permissions() & 0x0077, 0); // no group or other bits
    const QString copy = dir + QStringLiteral("/CallHistory.storedata");
    EXPECT_TRUE(QFileInfo::exists(copy));
    // Holds when the copy has a WAL or when the original had none to copy.
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("-wal")) ||
                !QFileInfo::exists(db + QStringLiteral("-wal")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    // The copied database itself is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readAll(reader).rows.size(), 1u);

    // Closing removes the whole copy directory; a second close finds nothing left and must not
    // throw.
    reader.close();
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_FALSE(reader.isOpen());
    reader.close(); // harmless twice
}

TEST_F(CallHistoryReaderTest, SnapshotOfMissingDatabaseFailsAndLeavesNothing)
{
    CallHistoryReader reader;
    EXPECT_FALSE(reader.openLive());
    // A failed copy throws and removes whatever directory it had begun, leaving the runtime
    // directory empty.
    EXPECT_THROW(reader.openSnapshot(), ReaderError);
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
}

TEST_F(CallHistoryReaderTest, NotSqliteFailsBothOpens)
{
    QDir().mkpath(QFileInfo(db).absolutePath());
    QFile f(db);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 4096 bytes of text that SQLite will not accept as a database: live open fails, and the
    // snapshot's first query fails with a Query-kind error.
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

// Missing columns are listed in the reader's required order, not the order the table declares
// them.
TEST_F(CallHistoryReaderTest, SchemaErrorNamesMissingColumnsInRequiredOrder)
{
    struct Case {
        QString createSql;
        QString expected;
    };
    const QString all =
        QStringLiteral("Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, ZDURATION, ZADDRESS, "
                       "ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER");
    // The first case has no ZCALLRECORD table, so all nine columns are missing; the second lacks
    // three and carries an extra column that is not reported.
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
        // Only close removes the copy that the schema error left open.
        reader.close();
        EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
    }
}

// Column order and extra columns do not matter; only the presence of all nine does.
TEST_F(CallHistoryReaderTest, ExtraColumnsAndOtherOrderPassTheSchemaCheck)
{
    writeCallHistoryWithColumns(
        db, QStringLiteral("CREATE TABLE ZCALLRECORD (ZEXTRA, ZSERVICE_PROVIDER, "
                           "ZISO_COUNTRY_CODE, ZADDRESS, ZDURATION, ZANSWERED, ZORIGINATED, "
                           "ZDATE, ZUNIQUE_ID, Z_PK)"));
    CallHistoryReader reader;
    EXPECT_TRUE(reader.openLive());
}

// Pins the exact SQL texts; newCallsSql pages forward with > ? and ascending order, newestCallsSql
// walks back by descending pk.
TEST_F(CallHistoryReaderTest, TheQueriesRunTheirExactTexts)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {CallHistoryReader::probeSql, "SELECT 1"},
        {CallHistoryReader::highestPkSql, "SELECT COALESCE(MAX(Z_PK), 0) FROM ZCALLRECORD"},
        {CallHistoryReader::newCallsSql,
         "SELECT Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, ZDURATION,\n"
         "       ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER\n"
         "FROM ZCALLRECORD\n"
         "WHERE Z_PK > ? AND ZSERVICE_PROVIDER = 'com.apple.Telephony'\n"
         "ORDER BY Z_PK ASC\n"
         "LIMIT ?"},
        {CallHistoryReader::newestCallsSql,
         "SELECT Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, ZDURATION,\n"
         "       ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER\n"
         "FROM ZCALLRECORD\n"
         "WHERE ZSERVICE_PROVIDER = 'com.apple.Telephony'\n"
         "ORDER BY Z_PK DESC\n"
         "LIMIT ?"},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_STREQ(sql, expected);
}

TEST_F(CallHistoryReaderTest, EachQueryReadsItsRows)
{
    // Row 9 is the highest pk but not telephony, so it counts for highestPk and is filtered out of
    // both row queries.
    FixtureRow faceTime = row(9, "F", "9");
    faceTime.provider = QStringLiteral("com.apple.FaceTime");
    writeCallHistory(db, {row(2, "B", "2"), row(3, "C", "3"), row(5, "E", "5"), row(6, "G", "6"),
                          row(8, "H", "8"), faceTime});
    CallHistoryReader reader;
    // open() chooses between live and snapshot by itself; the tests before call the two directly.
    reader.open();
    EXPECT_TRUE(reader.probe());
    EXPECT_EQ(reader.highestPk(), 9) << "any service provider counts";

    const auto pks = [](const ReadRowsResult& result) {
        std::vector<qint64> out;
        for (const RawCallRow& r : result.rows)
            out.push_back(r.pk);
        return out;
    };
    // After pk 3, limited to 2: pks 5 and 6, leaving 8. After 8 only the FaceTime row 9 remains,
    // so nothing returns.
    EXPECT_EQ(pks(reader.newCallsAfter(3, 2)), (std::vector<qint64>{5, 6}));
    EXPECT_EQ(pks(reader.newCallsAfter(8, 10)), std::vector<qint64>{});
    EXPECT_EQ(pks(reader.newestCalls(3)), (std::vector<qint64>{8, 6, 5}));
    // After pk 5 the query steps 6 and 8; the filter in the SQL keeps row 9 from being stepped, so
    // highestPk stops at 8.
    const ReadRowsResult above = reader.newCallsAfter(5, 10);
    EXPECT_EQ(above.highestPk, 8) << "the FaceTime row is never stepped";
    EXPECT_EQ(above.stepped, 2);

    writeCallHistory(db, {});
    CallHistoryReader empty;
    empty.open();
    // An empty table gives 0 through COALESCE over MAX.
    EXPECT_EQ(empty.highestPk(), 0);
    EXPECT_TRUE(empty.probe());
}

TEST_F(CallHistoryReaderTest, QueriesOfAClosedReaderFail)
{
    CallHistoryReader reader;
    // All four queries on a never-opened reader throw the same ReaderError text.
    const std::vector<std::function<void()>> queries = {
        [&] { reader.probe(); },
        [&] { reader.highestPk(); },
        [&] { reader.newCallsAfter(0, 1); },
        [&] { reader.newestCalls(1); },
    };
    for (const auto& query : queries) {
        try {
            query();
            ADD_FAILURE() << "expected a ReaderError";
        } catch (const ReaderError& e) {
            EXPECT_EQ(e.description(), QStringLiteral("Cannot open call history: closed"));
        }
    }
}

TEST_F(CallHistoryReaderTest, LockedDatabaseStillReadsOrFailsCleanly)
{
    writeCallHistory(db, {row(1, "A", "1")});
    // The lock is held for the whole test; either the open fails, or the read succeeds, or it
    // fails with a Query-kind error, and any other exception fails the test.
    const ExclusiveLock writer(db);
    CallHistoryReader reader;
    if (reader.openLive()) {
        try {
            readAll(reader);
        } catch (const ReaderError& e) {
            EXPECT_EQ(e.kind(), ReaderError::Kind::Query);
        }
    }
}

TEST_F(CallHistoryReaderTest, LastModifiedIsTheLaterOfDatabaseAndWal)
{
    CallHistoryReader reader;
    // Without a database file there is no time at all.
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
    // With db at 1'700'000'000 and WAL at 1'700'000'500, the WAL wins; the later -shm time is
    // ignored.
    setMtime(db + QStringLiteral("-shm"), 1'800'000'000); // does not count
    EXPECT_EQ(reader.lastModified()->toSecsSinceEpoch(), 1'700'000'500);

    // The database newer than the WAL now wins: 1'700'000'900.
    setMtime(db, 1'700'000'900);
    EXPECT_EQ(reader.lastModified()->toSecsSinceEpoch(), 1'700'000'900);

    // With the database gone, the WAL's time alone is reported.
    QFile::remove(db);
    EXPECT_EQ(reader.lastModified()->toSecsSinceEpoch(), 1'700'000'500);
}

namespace {

// Reads the file as the sync engine does; std::nullopt when the reader fails.
std::optional<ReadRowsResult> readAsTheEngine(const QString& path)
{
    // Takes an explicit path; the default constructor reads the scratch home's call history path.
    CallHistoryReader reader(path);
    try {
        reader.open();
        ReadRowsResult result = readAll(reader);
        // An incomplete read counts as a failure here, as does any ReaderError; other exception
        // types leave this function.
        if (!result.complete)
            return std::nullopt;
        return result;
    } catch (const ReaderError&) {
        return std::nullopt;
    }
}

} // namespace

TEST_F(CallHistoryReaderTest, HostileDatabasesFailOrGiveBoundedSoundRows)
{
    struct Case {
        const char* name;
        QString script;
        // A value lists the pks expected, in order; no value means the read must fail.
        std::optional<std::vector<qint64>> rows; // none: the reader fails
    };
    const QString table = QStringLiteral("CREATE TABLE ZCALLRECORD ") + kColumns;
    const QString calls = QStringLiteral("CREATE TABLE CALLS ") + kColumns;
    const QString endless = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i AS Z_PK, "
        "'id' || i AS ZUNIQUE_ID, 0.0 AS ZDATE, 0 AS ZORIGINATED, 0 AS ZANSWERED, "
        "0.0 AS ZDURATION, '+15550100' AS ZADDRESS, NULL AS ZISO_COUNTRY_CODE, "
        "'com.apple.Telephony' AS ZSERVICE_PROVIDER FROM n");
    // Views, virtual tables, oversized schema texts or values and a missing table make the read
    // fail; the other cases read, keeping only rows whose fields have sound types and lengths.
    const std::vector<Case> cases = {
        {"a view over a real table",
         calls + "; INSERT INTO CALLS VALUES " + goodRow(1) +
             "; CREATE VIEW ZCALLRECORD AS SELECT * FROM CALLS",
         std::nullopt},
        {"a view that never ends", "CREATE VIEW ZCALLRECORD AS " + endless, std::nullopt},
        {"a virtual table",
         "CREATE VIRTUAL TABLE ZCALLRECORD USING fts5(Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, "
         "ZANSWERED, ZDURATION, ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER)",
         std::nullopt},
        // Nothing this app runs fires a trigger: the rows read as they are.
        {"a trigger that would multiply the rows",
         table + "; INSERT INTO ZCALLRECORD VALUES " + goodRow(1) +
             "; CREATE TRIGGER MORE AFTER INSERT ON ZCALLRECORD BEGIN INSERT INTO ZCALLRECORD "
             "SELECT * FROM (" +
             endless + ") WHERE Z_PK > new.Z_PK; END",
         std::vector<qint64>{1}},
        {"a schema text beyond the length bound",
         table + "; INSERT INTO ZCALLRECORD VALUES " + goodRow(1) +
             "; CREATE TABLE PADDING (X DEFAULT '" + QString(1'100'000, u'p') + "')",
         std::nullopt},
        {"a value beyond the length bound",
         table + "; INSERT INTO ZCALLRECORD VALUES " + goodRow(1) +
             "; INSERT INTO ZCALLRECORD VALUES (2, 'ID-2', 0, 0, 0, 0, zeroblob(2000000), "
             "NULL, 'com.apple.Telephony')",
         std::nullopt},
        {"texts too long for a call",
         table + "; INSERT INTO ZCALLRECORD VALUES " + goodRow(1) +
             "; INSERT INTO ZCALLRECORD VALUES (2, 'ID-2', 0, 0, 0, 0, "
             "replace(hex(zeroblob(50000)), '00', '5'), NULL, 'com.apple.Telephony'), "
             "(3, replace(hex(zeroblob(2000)), '00', 'x'), 0, 0, 0, 0, '+15550103', NULL, "
             "'com.apple.Telephony'), "
             "(4, 'ID-4', 0, 0, 0, 0, '+15550104', replace(hex(zeroblob(2000)), '00', 'u'), "
             "'com.apple.Telephony'), " +
             goodRow(5),
         std::vector<qint64>{1, 5}},
        {"values of the wrong types",
         "CREATE TABLE ZCALLRECORD (Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, "
         "ZDURATION, ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER); "
         "INSERT INTO ZCALLRECORD VALUES " +
             goodRow(1) +
             ", ('seven', 'ID-7', 0, 0, 0, 0, '+15550107', NULL, 'com.apple.Telephony'), "
             "(2, 'ID-2', 'yesterday', 0, 0, 0, '+15550102', NULL, 'com.apple.Telephony'), "
             "(3, 'ID-3', 0, 0, 0, x'00ff', '+15550103', NULL, 'com.apple.Telephony'), "
             "(4, x'4944', 700000000.0, 'yes', 'no', 1.5, x'2b31', 49, 'com.apple.Telephony')",
         std::vector<qint64>{1, 4}},
        {"columns declared as texts",
         "CREATE TABLE ZCALLRECORD (Z_PK TEXT, ZUNIQUE_ID TEXT, ZDATE TEXT, ZORIGINATED TEXT, "
         "ZANSWERED TEXT, ZDURATION TEXT, ZADDRESS TEXT, ZISO_COUNTRY_CODE TEXT, "
         "ZSERVICE_PROVIDER TEXT); INSERT INTO ZCALLRECORD VALUES " +
             goodRow(1),
         std::vector<qint64>{}},
        {"a missing table", QStringLiteral("CREATE TABLE OTHER (X)"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeCallHistoryWithColumns(db, c.script);
        const std::optional<ReadRowsResult> result = readAsTheEngine(db);
        ASSERT_EQ(result.has_value(), c.rows.has_value());
        if (result) {
            std::vector<qint64> pks;
            for (const RawCallRow& r : result->rows)
                pks.push_back(r.pk);
            EXPECT_EQ(pks, *c.rows);
        }
        // Each case's reader is gone by now, so any snapshot copy must have been removed with it.
        EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty()) << "no copy is left behind";
    }
}

// A damaged file can make every row of a query slow (about 700 ms for these 250): the
// deadline is looked at every few rows, not only after hundreds, and the next query has a
// deadline of its own.
TEST_F(CallHistoryReaderTest, AQueryOverSlowRowsEndsAtItsDeadline)
{
    // A 512-byte page size and 250 small ids match what claimHugePayloads needs to rewrite every
    // row in place.
    writeCallHistoryWithColumns(
        db, QStringLiteral("PRAGMA page_size = 512; CREATE TABLE ZCALLRECORD ") + kColumns +
                QStringLiteral("; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 250) INSERT INTO ZCALLRECORD SELECT i, 'ID-' || i, "
                               "700000000.0, 0, 1, 42.0, '+1555010' || i, 'us-padding', "
                               "'com.apple.Telephony' FROM n"));
    claimHugePayloads(db);
    // Each query gets 50 ms, far below the roughly 700 ms that reading all 250 rows takes.
    CallHistoryReader reader(db, std::chrono::milliseconds(50));
    ASSERT_TRUE(reader.openLive());
    const ReadRowsResult result = reader.newestCalls(250);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.stepError, QStringLiteral("the query ran past its deadline"));
    EXPECT_LT(result.rows.size(), 250u);
    // The deadline ends the query, not the connection: the next query starts with its own budget.
    EXPECT_TRUE(reader.probe()) << "the connection stays usable";
}

// A named pipe in place of the database or of a file SQLite keeps beside it (a sync client may
// put anything there) is refused at once, naming it: an open would wait on it for good.
TEST_F(CallHistoryReaderTest, ANamedPipeInPlaceOfTheDatabaseOrItsLogIsRefusedAtOnce)
{
    // The empty suffix replaces the database itself; "-wal" replaces its write-ahead log.
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        SCOPED_TRACE(suffix.toStdString());
        QFile::remove(db);
        QFile::remove(db + "-wal");
        writeCallHistory(db, {row(1, "A", "+15550001")});
        // Both files are removed first so each pass starts from a fresh database before one of
        // them becomes a pipe.
        QFile::remove(db + suffix);
        ASSERT_EQ(::mkfifo(QFile::encodeName(db + suffix).constData(), 0600), 0);
        // Fails the test instead of hanging if the open blocks on the pipe.
        const HangGuard guard("opening the call history");
        CallHistoryReader reader;
        try {
            reader.open();
            FAIL() << "expected a FileSystemError";
        } catch (const FileSystemError& e) {
            // The message names only the file's base name plus the suffix.
            EXPECT_EQ(e.message(), "CallHistory.storedata" + suffix + ": it is not a regular file");
        }
        EXPECT_FALSE(reader.isOpen());
    }
}
