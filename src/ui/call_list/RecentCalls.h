#pragma once

#include "calls/RawCallRow.h"
#include "sync/CallHistoryReader.h"

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ringlore {

// The main window's call list: the newest telephony calls straight from the call history.
struct RecentCalls {
    static constexpr int limit = 300;

    // The newest calls, newest first, read through a reader of its own that is closed (its
    // private copy deleted) before it returns; std::nullopt when the call history cannot be
    // read. Blocking: for a worker thread.
    static std::optional<std::vector<RawCallRow>>
    read(const QString& databasePath,
         std::chrono::milliseconds deadline = CallHistoryReader::defaultDeadline);
    // read() on a worker thread; resumes on the calling thread.
    static QCoro::Task<std::optional<std::vector<RawCallRow>>> readOffThread(QString databasePath);

    // Greatest date (newest) first; rows of equal date keep their order.
    static void sortNewestFirst(std::vector<RawCallRow>& rows);
    // Why the list is empty after a failed read, by whether access was granted.
    static QString failureMessage(bool accessOK);
};

} // namespace ringlore
