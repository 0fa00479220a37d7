/*
 * Builds SQLite call-history files for tests: a ZCALLRECORD table, rows from FixtureRow, and two
 * states a reader has to cope with, a hot rollback journal and a held exclusive lock. Each free
 * function opens and closes its own connection. Failures in opening, creating or inserting throw
 * std::runtime_error.
 */
#include "support/CallHistoryFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <stdexcept>

namespace ringlore::test {

namespace {

const char* const kCreateTable =
    "CREATE TABLE ZCALLRECORD (Z_PK INTEGER PRIMARY KEY, ZUNIQUE_ID VARCHAR, ZDATE TIMESTAMP, "
    "ZORIGINATED INTEGER, ZANSWERED INTEGER, ZDURATION FLOAT, ZADDRESS VARCHAR, "
    "ZISO_COUNTRY_CODE VARCHAR, ZSERVICE_PROVIDER VARCHAR)";

// The parent directory is made first because sqlite3_open does not create directories. The handle
// is closed even on failure, since open can still hand one back.
sqlite3* openDb(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("fixture: cannot open database");
    }
    return db;
}

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("fixture: ") + sqlite3_errmsg(db));
}

void bindText(sqlite3_stmt* st, int index, const std::optional<QString>& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, because the UTF-8 temporary dies at the end of
    // the statement.
    if (text)
        sqlite3_bind_text(st, index, text->toUtf8().constData(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, index);
}

void insertRows(sqlite3* db, const std::vector<FixtureRow>& rows)
{
    // All rows go in one transaction. The statement is reset after each step so it can be reused,
    // and every column is rebound for each row.
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ZCALLRECORD (Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, "
                       "ZDURATION, ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    for (const FixtureRow& r : rows) {
        sqlite3_bind_int64(st, 1, r.pk);
        bindText(st, 2, r.uniqueID);
        sqlite3_bind_double(st, 3, r.date);
        sqlite3_bind_int(st, 4, r.originated);
        sqlite3_bind_int(st, 5, r.answered);
        sqlite3_bind_double(st, 6, r.duration);
        bindText(st, 7, r.address);
        bindText(st, 8, r.countryCode);
        bindText(st, 9, r.provider);
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(std::string("fixture: ") + sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
}

} // namespace

void writeCallHistoryWithColumns(const QString& path, const QString& createTableSql)
{
    // Removing the old file first means the table is always created on an empty database.
    QFile::remove(path);
    sqlite3* db = openDb(path);
    if (!createTableSql.isEmpty())
        exec(db, createTableSql.toUtf8().constData());
    sqlite3_close(db);
}

void writeCallHistory(const QString& path, const std::vector<FixtureRow>& rows)
{
    writeCallHistoryWithColumns(path, QString::fromLatin1(kCreateTable));
    appendCallHistory(path, rows);
}

void appendCallHistory(const QString& path, const std::vector<FixtureRow>& rows)
{
    sqlite3* db = openDb(path);
    insertRows(db, rows);
    sqlite3_close(db);
}

// Copies the database to a scratch file and opens a transaction there in DELETE journal mode with
// a one-page cache. The 200 blobs of 2000 bytes force SQLite to spill pages into the file while
// the rollback journal exists. Copying the file and its journal at that moment leaves path with a
// hot journal. The UPDATE needs ZCALLRECORD to exist.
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
    // QFile::copy does not overwrite, so the original has to go first.
    QFile::remove(path);
    QFile::copy(scratch, path);
    QFile::copy(scratch + QStringLiteral("-journal"), path + QStringLiteral("-journal"));
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    QFile::remove(scratch);
}

// Holds BEGIN EXCLUSIVE for the object's lifetime. If taking the lock fails, the handle is closed
// here, because the destructor does not run when a constructor throws.
ExclusiveLock::ExclusiveLock(const QString& path) : m_db(openDb(path))
{
    try {
        exec(m_db, "BEGIN EXCLUSIVE");
    } catch (...) {
        sqlite3_close(m_db);
        throw;
    }
}

ExclusiveLock::~ExclusiveLock()
{
    // Rolling back releases the lock without writing anything.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}

} // namespace ringlore::test
