// The call history database from outside: any bytes as the file, opened as the app opens it
// and read with the app's queries. None may crash; every query ends at its deadline; and the
// rows read are calls as the reader promises them.
#include "platform/FileSystemError.h"
#include "sync/CallHistoryReader.h"
#include "sync/ReaderError.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <sqlite3.h>

using namespace ringlore;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::chrono::milliseconds deadline{20};
// The clock is looked at between steps, and one step on a damaged file can take a second
// under the sanitizers (a row that claims gigabytes has SQLite clear a map of 33 MB), more on
// a busy machine. A query that ignores its deadline runs for many such steps, or for ever.
constexpr std::chrono::milliseconds slack{5000};

void checkTook(Clock::time_point start, int queries)
{
    if (Clock::now() - start > queries * deadline + slack)
        std::abort();
}

void checkRows(const ReadRowsResult& read, int limit)
{
    if (read.stepped > limit || read.rows.size() > std::size_t(read.stepped))
        std::abort();
    for (const RawCallRow& row : read.rows) {
        if (row.uniqueID.isEmpty() || row.address.isEmpty() || !read.highestPk ||
            row.pk > *read.highestPk)
            std::abort();
    }
}

// One query of the app's, bound to its cursor and limit, stepped to its end.
void readCalls(CallHistoryReader& reader, const char* clauses, std::optional<qint64> cursor,
               int limit)
{
    const Clock::time_point start = Clock::now();
    Statement statement = reader.prepare(QString::fromLatin1(CallHistoryReader::selectColumns) +
                                         QString::fromLatin1(clauses));
    int index = 0;
    if (cursor)
        sqlite3_bind_int64(statement.get(), ++index, *cursor);
    sqlite3_bind_int(statement.get(), ++index, limit);
    const ReadRowsResult read = CallHistoryReader::readRows(statement.get());
    statement.reset();
    checkTook(start, 1);
    checkRows(read, limit);
}

void readAll(CallHistoryReader& reader)
{
    // Opening runs up to three queries in place and three more on a private copy.
    Clock::time_point start = Clock::now();
    if (!reader.openLive())
        reader.openSnapshot();
    checkTook(start, 6);

    start = Clock::now();
    Statement highest =
        reader.prepare(QStringLiteral("SELECT COALESCE(MAX(Z_PK), 0) FROM ZCALLRECORD"));
    while (sqlite3_step(highest.get()) == SQLITE_ROW) {
    }
    highest.reset();
    checkTook(start, 1);

    // The new calls above a cursor, and the newest calls.
    readCalls(reader,
              "\nWHERE Z_PK > ? AND ZSERVICE_PROVIDER = 'com.apple.Telephony'\n"
              "ORDER BY Z_PK ASC\nLIMIT ?",
              0, 200);
    readCalls(reader,
              "\nWHERE ZSERVICE_PROVIDER = 'com.apple.Telephony'\nORDER BY Z_PK DESC\nLIMIT ?",
              std::nullopt, 300);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CallHistory.storedata"));
    // Journals an earlier input left would be read with this one.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();

    CallHistoryReader reader(path, deadline);
    try {
        readAll(reader);
    } catch (const ReaderError&) {
    } catch (const FileSystemError&) {
    }
    return 0;
}
