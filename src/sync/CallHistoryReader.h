#pragma once

#include "calls/RawCallRow.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ringlore {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
};
// A prepared statement; finalized when it goes out of scope.
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// What one readRows pass found.
struct ReadRowsResult {
    std::vector<RawCallRow> rows;
    std::optional<qint64> highestPk; // over every row stepped, skipped ones included
    int stepped = 0;                 // rows stepped, skipped ones included
    bool complete = true;            // false when a step error ended the rows early
};

// The only owner of a handle on the call history database: opens it read-only in place,
// or a private copy of it, checks the columns this app reads and turns rows into values.
class CallHistoryReader {
public:
    // The SELECT list every caller starts with; readRows reads these columns by position.
    static constexpr const char* selectColumns =
        "SELECT Z_PK, ZUNIQUE_ID, ZDATE, ZORIGINATED, ZANSWERED, ZDURATION,\n"
        "ZADDRESS, ZISO_COUNTRY_CODE, ZSERVICE_PROVIDER\n"
        "FROM ZCALLRECORD";

    static QString defaultPath();

    explicit CallHistoryReader(QString databasePath = defaultPath());
    ~CallHistoryReader();
    CallHistoryReader(const CallHistoryReader&) = delete;
    CallHistoryReader& operator=(const CallHistoryReader&) = delete;

    void close();
    bool openLive();
    void openSnapshot();                   // throws FileSystemError or ReaderError
    void checkSchema();                    // throws ReaderError
    Statement prepare(const QString& sql); // throws ReaderError
    static ReadRowsResult readRows(sqlite3_stmt* statement);

    std::optional<QDateTime> lastModified() const;
    std::optional<QDateTime> modificationDate(const QString& suffix) const;

    bool isOpen() const { return m_handle != nullptr; }
    std::optional<QString> snapshotDir() const { return m_snapshotDir; }
    QString databasePath() const { return m_path; }

private:
    void probe(); // "SELECT 1", stepped once

    QString m_path;
    sqlite3* m_handle = nullptr;
    std::optional<QString> m_snapshotDir;
};

} // namespace ringlore
