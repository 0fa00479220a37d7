#include "ui/call_list/RecentCalls.h"

#include "ui/call_list/CallFacts.h"
#include "ui/settings/FullDiskAccess.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>
#include <sqlite3.h>

namespace ringlore {

const char* const RecentCalls::statement =
    "SELECT Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, ZDURATION,\n"
    "       ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER\n"
    "FROM ZCALLRECORD\n"
    "WHERE ZSERVICE_PROVIDER = 'com.apple.Telephony'\n"
    "ORDER BY Z_PK DESC\n"
    "LIMIT ?";

std::optional<std::vector<RawCallRow>> RecentCalls::read(const QString& databasePath,
                                                         std::chrono::milliseconds deadline)
{
    try {
        CallHistoryReader reader(databasePath, deadline);
        if (!reader.openLive())
            reader.openSnapshot();
        Statement query = reader.prepare(QString::fromLatin1(statement));
        sqlite3_bind_int(query.get(), 1, limit);
        std::vector<RawCallRow> rows = CallHistoryReader::readRows(query.get()).rows;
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
        return callOrderKey(a) > callOrderKey(b);
    });
}

QString RecentCalls::failureMessage(bool accessOK)
{
    return accessOK ? QStringLiteral("Could not read the call history database.")
                    : FullDiskAccess::accessCaption(false);
}

} // namespace ringlore
