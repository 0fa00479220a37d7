#include "ui/call_list/RecentCalls.h"

#include <algorithm>
#include <sqlite3.h>

namespace ringlore {

const char* const RecentCalls::statement =
    "SELECT Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, ZDURATION,\n"
    "       ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER\n"
    "FROM ZCALLRECORD\n"
    "WHERE ZSERVICE_PROVIDER = 'com.apple.Telephony'\n"
    "ORDER BY Z_PK DESC\n"
    "LIMIT ?";

namespace {

// Throws when the database cannot be opened or the statement prepared.
std::vector<RawCallRow> readNewest(CallHistoryReader& reader)
{
    if (!reader.openLive())
        reader.openSnapshot();
    std::vector<RawCallRow> rows;
    {
        Statement query = reader.prepare(QString::fromLatin1(RecentCalls::statement));
        sqlite3_bind_int(query.get(), 1, RecentCalls::limit);
        rows = CallHistoryReader::readRows(query.get()).rows;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RawCallRow& a, const RawCallRow& b) {
        return a.appleDate > b.appleDate;
    });
    return rows;
}

QString failureMessage(bool accessOK)
{
    return accessOK ? QStringLiteral("Could not read the call history database.")
                    : QStringLiteral("Grant Full Disk Access to Ringlore in System Settings → "
                                     "Privacy & Security.");
}

} // namespace

RecentCalls RecentCalls::load(CallHistoryReader& reader, bool accessOK)
{
    reader.close();
    try {
        std::vector<RawCallRow> rows = readNewest(reader);
        reader.close();
        return {std::move(rows), std::nullopt};
    } catch (const std::exception&) {
        // Leave nothing open behind a failed read, a private copy included.
        reader.close();
        return {{}, failureMessage(accessOK)};
    }
}

} // namespace ringlore
