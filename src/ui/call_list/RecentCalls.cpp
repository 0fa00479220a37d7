/*
 * Reads the newest calls from the call history database, either blocking or on a worker thread
 * through QtConcurrent with the coroutine resuming on the caller, and orders them newest first by
 * callOrderKey. A read that throws becomes std::nullopt, and failureMessage picks the text shown
 * in that case.
 */
#include "ui/call_list/RecentCalls.h"

#include "ui/call_list/CallFacts.h"
#include "ui/settings/FullDiskAccess.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace ringlore {

std::optional<std::vector<RawCallRow>> RecentCalls::read(const QString& databasePath,
                                                         std::chrono::milliseconds deadline)
{
    // Any std::exception thrown while opening or reading ends as std::nullopt instead of escaping
    // onto the worker thread.
    try {
        CallHistoryReader reader(databasePath, deadline);
        reader.open();
        std::vector<RawCallRow> rows = reader.newestCalls(limit).rows;
        // The reader's order is not relied on; the stable sort keeps rows with equal keys in the
        // order the reader returned them.
        sortNewestFirst(rows);
        return rows;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<std::vector<RawCallRow>>> RecentCalls::readOffThread(QString databasePath)
{
    QFuture<std::optional<std::vector<RawCallRow>>> reading =
        QtConcurrent::run(&RecentCalls::read, databasePath, CallHistoryReader::defaultDeadline);
    std::optional<std::vector<RawCallRow>> rows = co_await reading;
    co_return rows;
}

void RecentCalls::sortNewestFirst(std::vector<RawCallRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const RawCallRow& a, const RawCallRow& b) {
        // A strict greater-than puts the greatest key first and leaves equal keys unswapped.
        return callOrderKey(a) > callOrderKey(b);
    });
}

QString RecentCalls::failureMessage(bool accessOK)
{
    return accessOK ? QStringLiteral("Could not read the call history database.")
                    : FullDiskAccess::accessCaption(false);
}

} // namespace ringlore
