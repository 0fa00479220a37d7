#pragma once

#include "account/AuthClient.h"
#include "calls/PendingCall.h"
#include "platform/FailureLog.h"
#include "sync/CallHistoryReader.h"
#include "sync/QueueFile.h"
#include "sync/SyncStatus.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ringlore {

class CallNotifier;
class FirestoreClient;
class SecretStore;
class Settings;
class WakeMonitor;

// The one sync object: turns new cellular calls of the call history into pending calls,
// keeps them in the queue file, announces them and uploads them. Lives on the main thread.
class SyncEngine : public QObject {
    Q_OBJECT

public:
    // Everything the engine reaches outside itself. defaultEnvironment() gives the real
    // ones; tests point the endpoints, paths and services at fakes.
    struct Environment {
        std::shared_ptr<Settings> settings;
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<QNetworkAccessManager> network;
        AuthEndpoints authEndpoints;
        QUrl firestoreBase;
        QString callHistoryPath;
        QString queuePath;
        std::shared_ptr<CallNotifier> notifier;
        std::shared_ptr<WakeMonitor> wake; // null: no wake signal
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        int timerIntervalMs = 15000;
        std::chrono::milliseconds queryDeadline = CallHistoryReader::defaultDeadline;
    };

    static Environment defaultEnvironment();

    // The settings key that records that the first cycle noted where the call history
    // stood, so that a cursor of 0 (an empty call history then) is a cursor all the same.
    static constexpr const char* firstRunDoneKey = "firstRunDone";

    explicit SyncEngine(Environment env, QObject* parent = nullptr);
    ~SyncEngine() override;

    SyncStatus status() const { return m_status; }
    std::optional<QString> lastSummary() const { return m_lastSummary; }
    int pendingCount() const { return m_pendingCount; }
    bool accessOK() const { return m_accessOK; }
    void setAccessOK(bool ok);

    AuthClient& auth() const { return *m_auth; }
    // Where the account's records are: the records the windows show are read there too.
    const QUrl& firestoreBase() const { return m_env.firestoreBase; }
    Settings& settings() const { return *m_env.settings; }

    bool readIncoming() const;
    void setReadIncoming(bool on);
    bool readOutgoing() const;
    void setReadOutgoing(bool on);

    // One sync cycle; returns at once when one is already running. Never throws.
    QCoro::Task<void> syncNow();

    static std::optional<QString> callSummary(const std::optional<PendingCall>& call);

signals:
    // Emitted on every assignment, equal values included.
    void statusChanged();
    void lastSummaryChanged();
    void pendingCountChanged();
    void accessOKChanged();
    // A call-reading switch was written through this engine.
    void readIncomingChanged();
    void readOutgoingChanged();
    // A cycle's upload succeeded: the calls it wrote to the account, new and retried ones,
    // in the order they were queued. Emitted once per such cycle, however alike the calls look.
    void callsUploaded(const std::vector<PendingCall>& calls);

private:
    struct Batch; // what one cycle read

    void start();
    void setStatus(const SyncStatus& status);
    void setPendingCount(int count);
    void storeCursor(qint64 cursor);
    bool defaultsFlag(const QString& key) const;
    bool keepCall(const PendingCall& call, const QDateTime& now) const;
    bool isQueued(const QString& callID) const;
    FirestoreClient& client();
    QCoro::Task<void> runCycle();
    void recordFirstCursor(qint64 cursor);
    Batch takeNewCalls(const ReadRowsResult& rows);
    // Uploads the whole queue and takes the uploaded calls out of it; returns them.
    QCoro::Task<std::vector<PendingCall>> uploadPending();
    // Trims the queue to its newest entries and writes it, then stores the cursor; the
    // failure's text when the file could not be written.
    std::optional<QString> saveQueue();
    void endWithError(std::exception_ptr error);
    // Ends the cycle with the status of a failure and logs its cause.
    void fail(const SyncStatus& status, const QString& cause);

    Environment m_env;
    std::unique_ptr<AuthClient> m_auth;
    SyncStatus m_status = SyncStatus::signedOut();
    std::optional<QString> m_lastSummary;
    int m_pendingCount = 0;
    bool m_accessOK = false;
    std::unique_ptr<FirestoreClient> m_client;
    QueueFile m_queueFile;
    qint64 m_cursorPK = 0;        // where reading goes on
    bool m_cursorUnsaved = false; // m_cursorPK is past the stored cursor
    bool m_hasCursor = false;     // a cursor was recorded, 0 included
    std::vector<PendingCall> m_queue;
    bool m_syncing = false;
    std::optional<QDateTime> m_lastStamp;
    QTimer m_timer;
    FailureLog m_failures; // a cause repeated on every tick is logged once
};

} // namespace ringlore
