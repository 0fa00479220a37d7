/*
 * Reads the call history SQLite database, either opened read-only where it lies or as a private
 * copy of it and its companion files in a temporary folder. Each connection is configured by adopt
 * before any statement runs: defensive mode, no trusted schema, tight limits and a progress
 * handler. It is then probed and its schema checked. Every query goes through prepare, which
 * restarts the shared m_deadline that the progress handler compares against the clock. readRows
 * turns the rows of either call query into RawCallRow values, and close releases the connection
 * before the copy.
 */
#include "sync/CallHistoryReader.h"

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/PrivateTempDir.h"
#include "platform/RegularFile.h"
#include "sync/ReaderError.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <sqlite3.h>
#include <utility>

namespace ringlore {

namespace {

const QStringList kRequiredColumns = {
    QStringLiteral("Z_PK"),
    QStringLiteral("ZUNIQUE_ID"),
    QStringLiteral("ZDATE"),
    QStringLiteral("ZORIGINATED"),
    QStringLiteral("ZANSWERED"),
    QStringLiteral("ZDURATION"),
    QStringLiteral("ZADDRESS"),
    QStringLiteral("ZISO_COUNTRY_CODE"),
    QStringLiteral("ZSERVICE_PROVIDER"),
};

// The copy's companions get this name plus their suffix, so SQLite finds the -wal and -shm files
// beside the copy.
const QString kSnapshotName = QStringLiteral("CallHistory.storedata");

// Bounds on what the file may make SQLite do: no value beyond 1 MB (the schema's texts
// included), no attached files, shallow expressions and small programs.
constexpr std::pair<int, int> kLimits[] = {
    {SQLITE_LIMIT_LENGTH, 1'000'000},   {SQLITE_LIMIT_SQL_LENGTH, 1'000'000},
    {SQLITE_LIMIT_COLUMN, 1000},        {SQLITE_LIMIT_EXPR_DEPTH, 200},
    {SQLITE_LIMIT_COMPOUND_SELECT, 50}, {SQLITE_LIMIT_VDBE_OP, 100'000},
    {SQLITE_LIMIT_ATTACHED, 0},         {SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 1000},
    {SQLITE_LIMIT_VARIABLE_NUMBER, 32}, {SQLITE_LIMIT_TRIGGER_DEPTH, 1},
    {SQLITE_LIMIT_WORKER_THREADS, 0},
};

// How many virtual machine steps pass between two looks at the clock: a few, about a row's,
// as on a damaged file every row can cost milliseconds (one that claims gigabytes of payload
// has SQLite clear a map of all its overflow pages before it reads past the row's page).
// Measured by bench_call_history, no slower than a look every thousand steps.
constexpr int kProgressSteps = 10;

// SQLite names match without regard to case, so a differently cased ZCALLRECORD is caught too;
// checkSchema looks only at the first row.
const char* const kTableKindSql =
    "SELECT type, sql FROM sqlite_master\n"
    "WHERE name = 'ZCALLRECORD' COLLATE NOCASE AND type IN ('table', 'view', 'index')";

// Every query of calls selects these columns in this order: readRows reads them by position.
#define CALL_COLUMNS                                                                               \
    "SELECT Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, ZDURATION,\n"                         \
    "       ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER\n"                                      \
    "FROM ZCALLRECORD\n"

// sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of the
// UTF-8 text; a NULL gives an empty string.
QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// A NULL reads as zero; a text or a blob is not a number at all.
bool isNumber(sqlite3_stmt* statement, int column)
{
    // Used for ZDATE and ZDURATION, which sqlite3_column_double then reads, NULL as 0.0.
    const int type = sqlite3_column_type(statement, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT || type == SQLITE_NULL;
}

// The handle can be null when sqlite3_open_v2 could not allocate a connection.
QString errorText(sqlite3* handle)
{
    // Only the progress handler interrupts a query.
    if (handle && sqlite3_errcode(handle) == SQLITE_INTERRUPT)
        return QStringLiteral("the query ran past its deadline");
    const char* message = handle ? sqlite3_errmsg(handle) : nullptr;
    return message ? QString::fromUtf8(message) : QStringLiteral("unknown");
}

// Steps the statement to its end, turning the rows of a call query into values; rows that
// cannot be a call's are skipped.
ReadRowsResult readRows(sqlite3_stmt* statement)
{
    ReadRowsResult result;
    int step = SQLITE_ROW;
    // Ends on SQLITE_DONE or on any error, the deadline's interrupt included.
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        ++result.stepped;
        // A key that is not an integer sorts after every number: it can never be a cursor.
        if (sqlite3_column_type(statement, 0) != SQLITE_INTEGER)
            continue;
        const qint64 pk = sqlite3_column_int64(statement, 0);
        // The first integer key seeds the maximum; for keys 5 then 3 it stays 5, even when both
        // rows are skipped below.
        result.highestPk = std::max(result.highestPk.value_or(pk), pk);
        if (!isNumber(statement, 2) || !isNumber(statement, 5))
            continue;
        // The id and address must not be NULL; asking for their text here also fixes the byte
        // counts read next.
        if (!sqlite3_column_text(statement, 1) || !sqlite3_column_text(statement, 6))
            continue;
        // A NULL country code counts as zero bytes and passes.
        if (sqlite3_column_bytes(statement, 1) > CallHistoryReader::maxTextBytes ||
            sqlite3_column_bytes(statement, 6) > CallHistoryReader::maxTextBytes ||
            sqlite3_column_bytes(statement, 7) > CallHistoryReader::maxTextBytes)
            continue;
        RawCallRow row;
        row.uniqueID = columnText(statement, 1);
        row.address = columnText(statement, 6);
        if (row.uniqueID.isEmpty() || row.address.isEmpty())
            continue;
        // A NULL leaves countryCode at its default rather than an empty text.
        if (sqlite3_column_type(statement, 7) != SQLITE_NULL)
            row.countryCode = columnText(statement, 7);
        row.pk = pk;
        row.appleDate = sqlite3_column_double(statement, 2);
        // A NULL or non-numeric flag reads as 0.
        row.originated = sqlite3_column_int(statement, 3);
        row.answered = sqlite3_column_int(statement, 4);
        row.duration = sqlite3_column_double(statement, 5);
        result.rows.push_back(std::move(row));
    }
    // On an error the rows gathered so far are still returned, with the error's text beside them.
    result.complete = (step == SQLITE_DONE);
    if (!result.complete)
        result.stepError = errorText(sqlite3_db_handle(statement));
    return result;
}

} // namespace

const char* const CallHistoryReader::probeSql = "SELECT 1";
const char* const CallHistoryReader::highestPkSql =
    "SELECT COALESCE(MAX(Z_PK), 0) FROM ZCALLRECORD";
// Parameter 1 is the cursor and 2 the limit, bound by newCallsAfter; rows of other service
// providers never reach readRows.
const char* const CallHistoryReader::newCallsSql =
    CALL_COLUMNS "WHERE Z_PK > ? AND ZSERVICE_PROVIDER = 'com.apple.Telephony'\n"
                 "ORDER BY Z_PK ASC\n"
                 "LIMIT ?";
const char* const CallHistoryReader::newestCallsSql =
    CALL_COLUMNS "WHERE ZSERVICE_PROVIDER = 'com.apple.Telephony'\n"
                 "ORDER BY Z_PK DESC\n"
                 "LIMIT ?";
#undef CALL_COLUMNS

void CallHistoryReader::StatementFinalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

QString CallHistoryReader::defaultPath()
{
    return Paths::home() +
           QStringLiteral("/Library/Application Support/CallHistoryDB/CallHistory.storedata");
}

// Opens nothing; open, openLive or openSnapshot must come before any query.
CallHistoryReader::CallHistoryReader(QString databasePath, std::chrono::milliseconds queryDeadline)
    : m_path(std::move(databasePath)), m_queryDeadline(queryDeadline)
{
}

CallHistoryReader::~CallHistoryReader()
{
    close();
}

// The connection is closed before the copy's folder object is released; calling it twice does
// nothing more.
void CallHistoryReader::close()
{
    if (m_handle) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
    m_snapshot.reset();
}

std::optional<QString> CallHistoryReader::snapshotDir() const
{
    return m_snapshot ? std::optional(m_snapshot->path()) : std::nullopt;
}

void CallHistoryReader::sweepLeftoverCopies()
{
    PrivateTempDir::sweep(QString::fromLatin1(snapshotPrefix));
}

// The database, then the files SQLite keeps beside it.
const QStringList& CallHistoryReader::companionSuffixes()
{
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

bool CallHistoryReader::openLive()
{
    sqlite3* handle = nullptr;
    // SQLite may hand back a handle even on failure, and it must still be closed.
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &handle, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    adopt(handle);
    try {
        // probe's result is ignored; only a ReaderError thrown while preparing or checking makes
        // the live open fail.
        probe();
        checkSchema();
    } catch (const ReaderError&) {
        // Closed directly rather than through close, so no copy held by this reader is touched.
        sqlite3_close(m_handle);
        m_handle = nullptr;
        return false;
    }
    return true;
}

void CallHistoryReader::openSnapshot()
{
    auto snapshot = std::make_unique<PrivateTempDir>(QString::fromLatin1(snapshotPrefix));
    const QString dir = snapshot->path();
    for (const QString& suffix : companionSuffixes()) {
        // A database without a -wal or -shm file is copied without them.
        if (!QFileInfo::exists(m_path + suffix))
            continue;
        const int error =
            PrivateTempDir::copyPrivateFile(m_path + suffix, dir + u'/' + kSnapshotName + suffix);
        // The folder object is still local here, so a failed copy releases it on the way out.
        if (error != 0)
            throw FileSystemError(QString::fromLocal8Bit(strerror(error)), error);
    }

    sqlite3* handle = nullptr;
    const QString copy = dir + u'/' + kSnapshotName;
    // Read-write applies only to the copy; the original file is only ever opened read-only.
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &handle, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        const QString message = errorText(handle);
        sqlite3_close(handle);
        throw ReaderError::cannotOpen(message);
    }
    adopt(handle);
    // Kept only once the copy has opened; a throw from probe or checkSchema afterwards leaves
    // handle and copy held until close.
    m_snapshot = std::move(snapshot);
    probe();
    checkSchema();
}

void CallHistoryReader::open()
{
    for (const QString& suffix : companionSuffixes()) {
        QFile file;
        // Only a path that exists but is not a regular file stops the open; a missing file or
        // another refusal goes on.
        const std::optional<RegularFile::Refusal> refusal =
            RegularFile::open(file, m_path + suffix);
        // As a copy that could not be made: the file system holds something else there.
        if (refusal && refusal->kind == RegularFile::Refusal::Kind::notRegular)
            throw FileSystemError(QFileInfo(m_path + suffix).fileName() + QStringLiteral(": ") +
                                  refusal->reason);
    }
    if (!openLive())
        openSnapshot();
}

void CallHistoryReader::adopt(sqlite3* handle)
{
    // Applied before any statement is prepared, so the probe already runs under these settings.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    for (const auto& [limit, value] : kLimits)
        sqlite3_limit(handle, limit, value);
    // Passing this ties the handler to this reader, so it must outlive the connection.
    sqlite3_progress_handler(handle, kProgressSteps, &CallHistoryReader::pastDeadline, this);
    m_handle = handle;
}

int CallHistoryReader::pastDeadline(void* reader)
{
    // A nonzero return makes SQLite end the running statement with SQLITE_INTERRUPT, which
    // errorText reports as a passed deadline.
    return std::chrono::steady_clock::now() >= static_cast<CallHistoryReader*>(reader)->m_deadline
               ? 1
               : 0;
}

bool CallHistoryReader::probe()
{
    Statement statement = prepare(probeSql);
    return sqlite3_step(statement.get()) == SQLITE_ROW;
}

qint64 CallHistoryReader::highestPk()
{
    // COALESCE turns the MAX of an empty table into 0; no row at all means a step error.
    Statement statement = prepare(highestPkSql);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        throw ReaderError::query(errorText(m_handle));
    return sqlite3_column_int64(statement.get(), 0);
}

ReadRowsResult CallHistoryReader::newCallsAfter(qint64 cursor, int limit)
{
    Statement statement = prepare(newCallsSql);
    sqlite3_bind_int64(statement.get(), 1, cursor);
    sqlite3_bind_int(statement.get(), 2, limit);
    return readRows(statement.get());
}

ReadRowsResult CallHistoryReader::newestCalls(int limit)
{
    Statement statement = prepare(newestCallsSql);
    sqlite3_bind_int(statement.get(), 1, limit);
    return readRows(statement.get());
}

void CallHistoryReader::checkSchema()
{
    // A view, an index or a virtual table of that name would run the file's own code.
    Statement kind = prepare(kTableKindSql);
    // SQLITE_DONE means nothing has that name; table_info then reports no columns and every
    // required one is listed as missing.
    const int found = sqlite3_step(kind.get());
    if (found == SQLITE_ROW &&
        (columnText(kind.get(), 0) != QLatin1String("table") ||
         !columnText(kind.get(), 1).startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive)))
        throw ReaderError::query(QStringLiteral("ZCALLRECORD is not a plain table"));
    if (found != SQLITE_ROW && found != SQLITE_DONE)
        throw ReaderError::query(errorText(m_handle));
    // Finalized before the next prepare, which also restarts the deadline for the second query.
    kind.reset();

    Statement statement = prepare("PRAGMA table_info(ZCALLRECORD)");
    QSet<QString> present;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        // Column 1 of table_info is the column's name.
        if (sqlite3_column_type(statement.get(), 1) != SQLITE_NULL)
            present.insert(columnText(statement.get(), 1));
    }
    statement.reset();
    QStringList missing;
    for (const QString& name : kRequiredColumns) {
        if (!present.contains(name))
            missing.append(name);
    }
    if (!missing.isEmpty())
        throw ReaderError::schemaChanged(missing);
}

CallHistoryReader::Statement CallHistoryReader::prepare(const char* sql)
{
    if (!m_handle)
        throw ReaderError::cannotOpen(QStringLiteral("closed"));
    // The deadline covers this prepare and every step of the statement, and the next prepare
    // starts a new one.
    m_deadline = std::chrono::steady_clock::now() + m_queryDeadline;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) == SQLITE_OK && statement)
        return Statement(statement);
    // The statement may be null here, and finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    throw ReaderError::query(errorText(m_handle));
}

std::optional<QDateTime> CallHistoryReader::modificationDate(const QString& suffix) const
{
    const QFileInfo info(m_path + suffix);
    // A missing file or an unreadable time gives no date.
    if (!info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

std::optional<QDateTime> CallHistoryReader::lastModified() const
{
    const std::optional<QDateTime> main = modificationDate(QString());
    const std::optional<QDateTime> wal = modificationDate(QStringLiteral("-wal"));
    // The later of the two: for the main file at 10:00 and the -wal at 10:05, the -wal's time;
    // either alone is returned as it is.
    if (main && wal)
        return *wal > *main ? wal : main;
    return main ? main : wal;
}

} // namespace ringlore
