#pragma once

#include "sync/CallHistoryReader.h"
#include "sync/PendingCall.h"
#include "sync/QueueFile.h"
#include "sync/SyncStatus.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ringlore {

class AuthClient;
class CallNotifier;
class FirestoreClient;
class Settings;
class WakeMonitor;

// The one sync object: turns new cellular calls of the call history into pending calls,
// keeps them in the queue file, announces them and uploads them. Lives on the main thread.
class SyncEngine : public QObject {
    Q_OBJECT

public:
    // Everything the engine reaches outside itself; the defaults are the real ones.
    struct Environment {
        std::unique_ptr<AuthClient> auth;
        std::shared_ptr<Settings> settings;
        QString callHistoryPath = CallHistoryReader::defaultPath();
        QString queuePath = QueueFile::defaultPath();
        std::shared_ptr<CallNotifier> notifier;
        std::shared_ptr<WakeMonitor> wake; // may be null: no wake signal
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        std::function<std::unique_ptr<FirestoreClient>(AuthClient&)> makeClient;
        int timerIntervalMs = 15000;
    };

    static Environment defaultEnvironment();

    explicit SyncEngine(Environment env, QObject* parent = nullptr);
    ~SyncEngine() override;

    SyncStatus status() const { return m_status; }
    std::optional<QString> lastSummary() const { return m_lastSummary; }
    int pendingCount() const { return m_pendingCount; }
    bool accessOK() const { return m_accessOK; }
    void setAccessOK(bool ok);

    AuthClient& auth() const { return *m_env.auth; }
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

private:
    void start();
    void runCycleDetached();
    void setStatus(const SyncStatus& status);
    void setPendingCount(int count);
    void setLastSummary(const std::optional<QString>& summary);
    void storeCursor(qint64 cursor);
    bool defaultsFlag(const QString& key) const;
    bool keepCall(const PendingCall& call, const QDateTime& now) const;
    FirestoreClient& client();
    QCoro::Task<void> runCycle();
    QCoro::Task<void> uploadPending();
    void saveQueue();
    void endWithError(std::exception_ptr error);

    Environment m_env;
    SyncStatus m_status = SyncStatus::signedOut();
    std::optional<QString> m_lastSummary;
    int m_pendingCount = 0;
    bool m_accessOK = false;
    std::unique_ptr<FirestoreClient> m_client;
    CallHistoryReader m_reader;
    QueueFile m_queueFile;
    qint64 m_cursorPK = 0;
    std::vector<PendingCall> m_queue;
    bool m_syncing = false;
    std::optional<QDateTime> m_lastStamp;
    QTimer m_timer;
};

} // namespace ringlore
