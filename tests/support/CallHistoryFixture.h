#pragma once

#include <QString>
#include <optional>
#include <vector>

struct sqlite3;

namespace ringlore::test {

// One row of the fixture's ZCALLRECORD table. Optional texts become NULL.
struct FixtureRow {
    qint64 pk = 0;
    std::optional<QString> uniqueID;
    double date = 0;
    int originated = 0;
    int answered = 0;
    double duration = 0;
    std::optional<QString> address;
    std::optional<QString> countryCode;
    QString provider = QStringLiteral("com.apple.Telephony");
};

// Writes a call history database with the nine ZCALLRECORD columns (or the given
// column list) and the given rows. Creates the parent directories.
void writeCallHistory(const QString& path, const std::vector<FixtureRow>& rows);
void writeCallHistoryWithColumns(const QString& path, const QString& createTableSql);
// Appends rows to an existing fixture.
void appendCallHistory(const QString& path, const std::vector<FixtureRow>& rows);
// Leaves the database with the hot rollback journal of a writer that died in the middle of a
// write: a read-only connection cannot open it, a private copy (without the journal) can.
void leaveHotJournal(const QString& path);

// An exclusive lock on the database, held as by a writer in the middle of a transaction
// until it is destroyed.
class ExclusiveLock {
public:
    explicit ExclusiveLock(const QString& path);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    sqlite3* m_db;
};

} // namespace ringlore::test
