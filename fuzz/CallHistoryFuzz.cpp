// The call history database from outside: any bytes as the file, opened as the app opens it
// and read with the app's queries. None may crash; every query ends at its deadline; and the
// rows read are calls as the reader promises them.
#include "platform/FileSystemError.h"
#include "sync/CallHistoryReader.h"
#include "sync/ReaderError.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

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

// One query of the app's, timed and checked.
template <typename Query> void readCalls(Query query, int limit)
{
    const Clock::time_point start = Clock::now();
    const ReadRowsResult read = query(limit);
    checkTook(start, 1);
    checkRows(read, limit);
}

void readAll(CallHistoryReader& reader)
{
    // Opening runs up to three queries in place and three more on a private copy.
    Clock::time_point start = Clock::now();
    reader.open();
    checkTook(start, 6);

    start = Clock::now();
    try {
        reader.highestPk();
    } catch (const ReaderError&) {
    }
    checkTook(start, 1);

    // The new calls above a cursor, and the newest calls.
    readCalls([&](int limit) { return reader.newCallsAfter(0, limit); }, 200);
    readCalls([&](int limit) { return reader.newestCalls(limit); }, 300);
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
