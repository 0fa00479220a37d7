#include "sync/CallHistoryReader.h"

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/PrivateTempDir.h"
#include "sync/ReaderError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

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

const QString kSnapshotName = QStringLiteral("CallHistory.storedata");

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

QString errorText(sqlite3* handle)
{
    const char* message = handle ? sqlite3_errmsg(handle) : nullptr;
    return message ? QString::fromUtf8(message) : QStringLiteral("unknown");
}

} // namespace

void StatementFinalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

QString CallHistoryReader::defaultPath()
{
    return Paths::home() +
           QStringLiteral("/Library/Application Support/CallHistoryDB/CallHistory.storedata");
}

CallHistoryReader::CallHistoryReader(QString databasePath) : m_path(std::move(databasePath)) {}

CallHistoryReader::~CallHistoryReader()
{
    close();
}

void CallHistoryReader::close()
{
    if (m_handle) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
    if (m_snapshotDir) {
        QDir(*m_snapshotDir).removeRecursively();
        m_snapshotDir.reset();
    }
}

bool CallHistoryReader::openLive()
{
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &handle, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return false;
    }
    m_handle = handle;
    try {
        probe();
        checkSchema();
    } catch (const ReaderError&) {
        sqlite3_close(m_handle);
        m_handle = nullptr;
        return false;
    }
    return true;
}

void CallHistoryReader::openSnapshot()
{
    const QString dir = PrivateTempDir::create(QStringLiteral("RingloreMacOs-"));
    if (dir.isEmpty())
        throw FileSystemError(QStringLiteral("Cannot create a private directory for the copy"),
                              errno);

    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(m_path + suffix))
            continue;
        const int error =
            PrivateTempDir::copyPrivateFile(m_path + suffix, dir + u'/' + kSnapshotName + suffix);
        if (error != 0) {
            QDir(dir).removeRecursively();
            throw FileSystemError(QString::fromLocal8Bit(strerror(error)), error);
        }
    }

    sqlite3* handle = nullptr;
    const QString copy = dir + u'/' + kSnapshotName;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &handle, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        const QString message = errorText(handle);
        sqlite3_close(handle);
        QDir(dir).removeRecursively();
        throw ReaderError::cannotOpen(message);
    }
    m_handle = handle;
    m_snapshotDir = dir;
    probe();
    checkSchema();
}

void CallHistoryReader::probe()
{
    Statement statement = prepare(QStringLiteral("SELECT 1"));
    sqlite3_step(statement.get());
}

void CallHistoryReader::checkSchema()
{
    Statement statement = prepare(QStringLiteral("PRAGMA table_info(ZCALLRECORD)"));
    QSet<QString> present;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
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

Statement CallHistoryReader::prepare(const QString& sql)
{
    if (!m_handle)
        throw ReaderError::cannotOpen(QStringLiteral("closed"));
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql.toUtf8().constData(), -1, &statement, nullptr) ==
            SQLITE_OK &&
        statement)
        return Statement(statement);
    sqlite3_finalize(statement);
    throw ReaderError::query(errorText(m_handle));
}

ReadRowsResult CallHistoryReader::readRows(sqlite3_stmt* statement)
{
    ReadRowsResult result;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const qint64 pk = sqlite3_column_int64(statement, 0);
        result.highestPk = std::max(result.highestPk.value_or(pk), pk);
        ++result.stepped;
        if (!sqlite3_column_text(statement, 1) || !sqlite3_column_text(statement, 6))
            continue;
        RawCallRow row;
        row.uniqueID = columnText(statement, 1);
        row.address = columnText(statement, 6);
        if (row.uniqueID.isEmpty() || row.address.isEmpty())
            continue;
        if (sqlite3_column_type(statement, 7) != SQLITE_NULL)
            row.countryCode = columnText(statement, 7);
        row.pk = pk;
        row.appleDate = sqlite3_column_double(statement, 2);
        row.originated = sqlite3_column_int(statement, 3);
        row.answered = sqlite3_column_int(statement, 4);
        row.duration = sqlite3_column_double(statement, 5);
        result.rows.push_back(std::move(row));
    }
    result.complete = (step == SQLITE_DONE);
    return result;
}

std::optional<QDateTime> CallHistoryReader::modificationDate(const QString& suffix) const
{
    const QFileInfo info(m_path + suffix);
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
    if (main && wal)
        return *wal > *main ? wal : main;
    return main ? main : wal;
}

} // namespace ringlore
