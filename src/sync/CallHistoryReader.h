#pragma once

#include "calls/RawCallRow.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ringlore {

class PrivateTempDir;

// What one read of call rows found.
struct ReadRowsResult {
    std::vector<RawCallRow> rows;
    std::optional<qint64> highestPk; // over every row stepped, skipped ones included
    int stepped = 0;                 // rows stepped, skipped ones included
    bool complete = true;            // false when a step error ended the rows early
    QString stepError;               // then that error's text
};

// The only code that speaks SQL to the call history database: opens it read-only in place,
// or a private copy of it, checks the columns this app reads, runs the app's few queries and
// turns rows into values. The file is outside input: it is opened defensively, with an
// untrusted schema and bounded lengths, ZCALLRECORD must be a plain table, and every query
// ends at a deadline. Blocking: one instance is used by one thread at a time, never the GUI
// thread.
class CallHistoryReader {
public:
    static constexpr std::chrono::milliseconds defaultDeadline{3000};
    // The longest text a row may carry in the id, address or country code; longer ones are
    // not a call's and the row is skipped.
    static constexpr int maxTextBytes = 1024;
    // Prefix of the folders that hold private copies.
    static constexpr const char* snapshotPrefix = "RingloreMacOs-";
    // Deletes the private copies that a run which ended without closing its readers left.
    static void sweepLeftoverCopies();

    // The texts of the queries below, exactly as they run.
    static const char* const probeSql;
    static const char* const highestPkSql;
    static const char* const newCallsSql;
    static const char* const newestCallsSql;

    static QString defaultPath();

    // queryDeadline bounds each query, from its prepare to its last step.
    explicit CallHistoryReader(QString databasePath = defaultPath(),
                               std::chrono::milliseconds queryDeadline = defaultDeadline);
    ~CallHistoryReader();
    CallHistoryReader(const CallHistoryReader&) = delete;
    CallHistoryReader& operator=(const CallHistoryReader&) = delete;

    void close();
    bool openLive();
    void openSnapshot(); // throws FileSystemError or ReaderError
    // openLive(), and openSnapshot() when that fails; neither when the database or a companion
    // file of it is not a regular file (a named pipe would hold an open up for good).
    void open();        // throws FileSystemError or ReaderError
    void checkSchema(); // throws ReaderError

    // The app's queries. Each throws ReaderError when the reader is closed or the query
    // cannot be prepared; a step error ends the rows of a read as incomplete.
    // True when "SELECT 1" gives a row: proof that the file is readable.
    bool probe();
    // The highest Z_PK of the whole table, any service provider; 0 when it is empty.
    qint64 highestPk();
    // Up to `limit` telephony calls above `cursor`, in ascending Z_PK.
    ReadRowsResult newCallsAfter(qint64 cursor, int limit);
    // Up to `limit` telephony calls of the highest Z_PKs, in descending Z_PK.
    ReadRowsResult newestCalls(int limit);

    std::optional<QDateTime> lastModified() const;
    std::optional<QDateTime> modificationDate(const QString& suffix) const;

    bool isOpen() const { return m_handle != nullptr; }
    std::optional<QString> snapshotDir() const;
    QString databasePath() const { return m_path; }

private:
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    // A prepared statement; finalized when it goes out of scope.
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    static const QStringList& companionSuffixes();
    void adopt(sqlite3* handle);        // hardens the connection and keeps it
    Statement prepare(const char* sql); // throws ReaderError; starts the query's deadline
    static int pastDeadline(void* reader);

    QString m_path;
    std::chrono::milliseconds m_queryDeadline;
    std::chrono::steady_clock::time_point m_deadline;
    sqlite3* m_handle = nullptr;
    std::unique_ptr<PrivateTempDir> m_snapshot;
};

} // namespace ringlore
