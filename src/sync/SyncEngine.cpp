#include "sync/SyncEngine.h"

#include "account/AccountLog.h"
#include "account/AuthError.h"
#include "account/FirestoreClient.h"
#include "account/FirestoreError.h"
#include "platform/DBusNotifier.h"
#include "platform/FileSystemError.h"
#include "platform/LibsecretStore.h"
#include "platform/LogindWakeMonitor.h"
#include "platform/RunDetached.h"
#include "platform/Settings.h"
#include "records/CallDocument.h"
#include "records/CloudPerson.h"
#include "records/PhoneIndex.h"
#include "records/PhoneKey.h"
#include "records/StoredDate.h"
#include "sync/CallNotifier.h"
#include "sync/ReaderError.h"
#include "sync/SyncLog.h"

#include <QFileInfo>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace ringlore {

namespace {

const QString kLastZPK = QStringLiteral("lastZPK");
const QString kFirstRunDone = QString::fromLatin1(SyncEngine::firstRunDoneKey);
const QString kReadIncoming = QStringLiteral("readIncoming");
const QString kReadOutgoing = QStringLiteral("readOutgoing");

constexpr int kBatchLimit = 200;
constexpr qint64 kFutureSlackSeconds = 300;
constexpr qint64 kLongestCallSeconds = 43200;

// What the worker read of the call history for one cycle.
struct CycleRead {
    std::exception_ptr error; // set: the cycle ends with it
    bool access = false;      // the probe gave a row
    qint64 firstCursor = 0;   // first run: the highest Z_PK of the whole table
    ReadRowsResult rows;      // otherwise: the new calls above the cursor
};

// Runs on a worker thread with a reader of its own, which it closes (deleting any private
// copy) before it returns. Without a cursor it reads where the call history stands.
CycleRead readCallHistory(const QString& path, std::optional<qint64> cursor,
                          std::chrono::milliseconds deadline)
{
    CycleRead read;
    try {
        CallHistoryReader reader(path, deadline);
        reader.open();
        read.access = reader.probe();
        if (!read.access)
            return read;
        if (!cursor) {
            read.firstCursor = reader.highestPk();
            return read;
        }
        read.rows = reader.newCallsAfter(*cursor, kBatchLimit);
    } catch (...) {
        read.error = std::current_exception();
    }
    return read;
}

} // namespace

// What one cycle read above the cursor.
struct SyncEngine::Batch {
    std::vector<PendingCall> newCalls;
    qint64 maxPK = 0;
    bool complete = true; // false when a step error ended the rows early
    bool full = false;    // the query returned as many rows as it may
};

SyncEngine::Environment SyncEngine::defaultEnvironment()
{
    Environment env;
    env.settings = std::make_shared<Settings>();
    env.secrets = std::make_shared<LibsecretStore>();
    env.network = std::make_shared<QNetworkAccessManager>();
    env.authEndpoints = AuthEndpoints::fromBuild();
    env.firestoreBase = FirestoreClient::defaultBaseUrl();
    env.callHistoryPath = CallHistoryReader::defaultPath();
    env.queuePath = QueueFile::defaultPath();
    env.notifier = std::make_shared<CallNotifier>(std::make_shared<DBusNotifier>());
    env.wake = std::make_shared<LogindWakeMonitor>();
    return env;
}

SyncEngine::SyncEngine(Environment env, QObject* parent)
    : QObject(parent), m_env(std::move(env)),
      m_auth(std::make_unique<AuthClient>(*m_env.network, *m_env.secrets, *m_env.settings,
                                          m_env.authEndpoints, m_env.now)),
      m_queueFile(m_env.queuePath), m_failures(lcSync)
{
    m_cursorPK = m_env.settings->int64Value(kLastZPK).value_or(0);
    m_hasCursor = m_cursorPK != 0 || m_env.settings->boolValue(kFirstRunDone).value_or(false);
    // A queue file that cannot be read is told until a cycle's status takes its place.
    QString unread;
    m_queue = m_queueFile.load(&unread);
    if (!unread.isEmpty())
        m_status = SyncStatus::error(QStringLiteral("Could not read the queue file: ") + unread);
    m_pendingCount = int(m_queue.size());
    start();
}

SyncEngine::~SyncEngine() = default;

void SyncEngine::start()
{
    if (m_timer.isActive())
        return;
    m_timer.setInterval(m_env.timerIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { runDetached(syncNow(), lcSync); });
    m_timer.start();
    if (m_env.wake)
        connect(m_env.wake.get(), &WakeMonitor::woke, this,
                [this] { runDetached(syncNow(), lcSync); });
    if (m_env.notifier)
        runDetached(m_env.notifier->requestAuthorization(), lcSync);
}

void SyncEngine::setStatus(const SyncStatus& status)
{
    m_status = status;
    emit statusChanged();
}

void SyncEngine::setPendingCount(int count)
{
    m_pendingCount = count;
    emit pendingCountChanged();
}

void SyncEngine::setAccessOK(bool ok)
{
    m_accessOK = ok;
    emit accessOKChanged();
}

bool SyncEngine::defaultsFlag(const QString& key) const
{
    return m_env.settings->boolValue(key).value_or(true);
}

bool SyncEngine::readIncoming() const
{
    return defaultsFlag(kReadIncoming);
}

void SyncEngine::setReadIncoming(bool on)
{
    m_env.settings->setValue(kReadIncoming, on);
    emit readIncomingChanged();
}

bool SyncEngine::readOutgoing() const
{
    return defaultsFlag(kReadOutgoing);
}

void SyncEngine::setReadOutgoing(bool on)
{
    m_env.settings->setValue(kReadOutgoing, on);
    emit readOutgoingChanged();
}

void SyncEngine::storeCursor(qint64 cursor)
{
    m_cursorPK = cursor;
    m_cursorUnsaved = false;
    m_env.settings->setValue(kLastZPK, cursor);
}

FirestoreClient& SyncEngine::client()
{
    if (!m_client)
        m_client = std::make_unique<FirestoreClient>(*m_auth, *m_env.network, m_env.firestoreBase);
    return *m_client;
}

QCoro::Task<void> SyncEngine::syncNow()
{
    if (m_syncing)
        co_return;
    m_syncing = true;
    QPointer<SyncEngine> self(this);
    co_await runCycle();
    if (self)
        m_syncing = false;
}

QCoro::Task<void> SyncEngine::runCycle()
{
    if (!m_auth->tokens()) {
        setStatus(SyncStatus::signedOut());
        co_return;
    }
    const std::optional<QDateTime> stamp = CallHistoryReader(m_env.callHistoryPath).lastModified();
    if (m_hasCursor && m_queue.empty() && stamp && m_lastStamp == stamp &&
        m_status == SyncStatus::idle())
        co_return;
    setStatus(SyncStatus::syncing());

    // The database is outside input: it is read off the GUI thread.
    QPointer<SyncEngine> self(this);
    const std::optional<qint64> cursor = m_hasCursor ? std::optional(m_cursorPK) : std::nullopt;
    QFuture<CycleRead> reading =
        QtConcurrent::run(&readCallHistory, m_env.callHistoryPath, cursor, m_env.queryDeadline);
    const CycleRead read = co_await reading;
    if (!self)
        co_return;
    if (read.error) {
        endWithError(read.error);
        co_return;
    }
    if (!read.access) {
        fail(SyncStatus::needsPermission(),
             QStringLiteral("the call history's access probe gave no row"));
        co_return;
    }
    setAccessOK(true);
    m_lastStamp = stamp;
    if (!cursor) {
        recordFirstCursor(read.firstCursor);
        m_failures.succeeded();
        setStatus(SyncStatus::idle());
        co_return;
    }

    const Batch batch = takeNewCalls(read.rows);
    // A full batch leaves rows behind: the next tick must read on without waiting for the
    // database to change.
    if (batch.full)
        m_lastStamp.reset();
    if (!batch.newCalls.empty() && m_env.notifier)
        m_env.notifier->notify(batch.newCalls);
    // Reading goes on past the calls just queued; the stored cursor follows them only once
    // the queue file holds them, so that a kill before then reads them again.
    if (batch.maxPK > m_cursorPK) {
        m_cursorPK = batch.maxPK;
        m_cursorUnsaved = true;
    }
    // The upload does not wait on the queue file: when it cannot be written the calls still
    // go out, and one read again after a kill is answered "already exists". The failure is
    // the cycle's status once the upload is done.
    saveQueue();
    setPendingCount(int(m_queue.size()));
    if (!batch.complete) {
        endWithError(std::make_exception_ptr(ReaderError::query(
            QStringLiteral("reading stopped before the last row: ") + read.rows.stepError)));
        co_return;
    }

    std::vector<PendingCall> uploaded;
    std::exception_ptr uploadError;
    try {
        uploaded = co_await uploadPending();
    } catch (...) {
        uploadError = std::current_exception();
    }
    if (!self)
        co_return;
    if (uploadError) {
        endWithError(uploadError);
        co_return;
    }
    const std::optional<QString> saveFailure = saveQueue();
    setPendingCount(int(m_queue.size()));
    if (saveFailure) {
        fail(SyncStatus::error(QStringLiteral("Could not save the queued calls: ") + *saveFailure),
             QStringLiteral("the queue file could not be written: ") + *saveFailure);
    } else {
        m_failures.succeeded();
        setStatus(m_queue.empty() ? SyncStatus::idle() : SyncStatus::offline());
    }
    if (!batch.newCalls.empty()) {
        m_lastSummary = callSummary(batch.newCalls.back());
        emit lastSummaryChanged();
    }
    if (!uploaded.empty())
        emit callsUploaded(uploaded);
}

// The first cycle only notes where the call history stands: calls already in it are never
// uploaded. An empty call history gives cursor 0, which then counts as a cursor too.
void SyncEngine::recordFirstCursor(qint64 cursor)
{
    storeCursor(cursor);
    m_hasCursor = true;
    m_env.settings->setValue(kFirstRunDone, true);
}

// Turns the rows above the cursor into pending calls and queues the ones kept.
SyncEngine::Batch SyncEngine::takeNewCalls(const ReadRowsResult& rows)
{
    Batch batch;
    batch.maxPK = std::max(m_cursorPK, rows.highestPk.value_or(m_cursorPK));
    batch.complete = rows.complete;
    batch.full = rows.stepped >= kBatchLimit;
    const QDateTime now = m_env.now();
    for (const RawCallRow& row : rows.rows) {
        PendingCall call = PendingCall::fromRow(row);
        if (!keepCall(call, now))
            continue;
        m_queue.push_back(call);
        batch.newCalls.push_back(std::move(call));
    }
    return batch;
}

bool SyncEngine::keepCall(const PendingCall& call, const QDateTime& now) const
{
    if (now.msecsTo(call.occurredAt) >= kFutureSlackSeconds * 1000)
        return false;
    if (call.durationSec > kLongestCallSeconds)
        return false;
    if (!FirestoreClient::isAcceptableId(callDocumentId(call.callID)))
        return false;
    const bool incoming = call.direction == QLatin1String("incoming");
    if (!defaultsFlag(incoming ? kReadIncoming : kReadOutgoing))
        return false;
    return !isQueued(call.callID);
}

bool SyncEngine::isQueued(const QString& callID) const
{
    return std::any_of(m_queue.begin(), m_queue.end(),
                       [&](const PendingCall& queued) { return queued.callID == callID; });
}

QCoro::Task<std::vector<PendingCall>> SyncEngine::uploadPending()
{
    if (m_queue.empty())
        co_return {};
    QPointer<SyncEngine> self(this);
    FirestoreClient& cloud = client();
    const std::vector<FirestoreDoc> documents =
        co_await cloud.listDocuments(QStringLiteral("people"));
    if (!self)
        co_return {};
    std::vector<CloudPerson> people;
    for (const FirestoreDoc& document : documents) {
        CloudPerson person = CloudPerson::fromDocument(document);
        if (!person.isDeleted)
            people.push_back(std::move(person));
    }
    const auto index = personIndexByPhone(people);
    const QString createdAt = storedDateText(m_env.now());

    std::vector<PendingCall> batch = m_queue;
    for (const PendingCall& call : batch) {
        PlainValue::Map fields = callInteractionFields(
            call.direction, call.address, call.occurredAt, call.durationSec, createdAt);
        if (const auto match = index.constFind(phoneKey(call.address)); match != index.cend())
            fields[QStringLiteral("personId")] = match->id;
        co_await cloud.createDocumentIfAbsent(QStringLiteral("interactions"),
                                              callDocumentId(call.callID), std::move(fields));
        if (!self)
            co_return {};
    }
    m_queue.erase(m_queue.begin(), m_queue.begin() + qsizetype(batch.size()));
    co_return batch;
}

std::optional<QString> SyncEngine::saveQueue()
{
    if (m_queue.size() > size_t(QueueFile::maxEntries))
        m_queue.erase(m_queue.begin(), m_queue.end() - QueueFile::maxEntries);
    QString error;
    if (!m_queueFile.save(m_queue, &error))
        return error;
    if (m_cursorUnsaved)
        storeCursor(m_cursorPK);
    return std::nullopt;
}

void SyncEngine::endWithError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ReaderError& e) {
        // A missing file reads as an empty copy without the table.
        fail(SyncStatus::needsPermission(),
             QFileInfo::exists(m_env.callHistoryPath)
                 ? e.description()
                 : QStringLiteral("there is no call history at ") + m_env.callHistoryPath);
    } catch (const AuthError& e) {
        const QString cause =
            QStringLiteral("the session could not be refreshed: ") + logText(error);
        if (e.kind() == AuthError::Kind::InvalidCredentials) {
            m_auth->signOut();
            fail(SyncStatus::signedOut(), cause);
        } else {
            fail(SyncStatus::offline(), cause);
        }
    } catch (const FirestoreError& e) {
        const QString cause = QStringLiteral("upload failed: ") + logText(error);
        switch (e.kind()) {
        case FirestoreError::Kind::NotSignedIn:
            m_auth->signOut();
            fail(SyncStatus::signedOut(), cause);
            break;
        case FirestoreError::Kind::Http:
            fail(
                SyncStatus::error(
                    QStringLiteral("Upload failed (HTTP %1): %2").arg(e.status()).arg(e.message())),
                cause);
            break;
        case FirestoreError::Kind::Denied:
            fail(SyncStatus::error(QStringLiteral("Upload refused: ") + e.message()), cause);
            break;
        case FirestoreError::Kind::Network:
            fail(SyncStatus::offline(), cause);
            break;
        }
    } catch (const FileSystemError& e) {
        // On Linux a file the user may not read is exactly the permission case.
        fail(e.isPermissionDenied() ? SyncStatus::needsPermission() : SyncStatus::offline(),
             QStringLiteral("the call history could not be copied: ") + e.message());
    } catch (...) {
        fail(SyncStatus::offline(), logText(error));
    }
}

void SyncEngine::fail(const SyncStatus& status, const QString& cause)
{
    m_failures.failed(QStringLiteral("Sync cycle ended: ") + cause);
    setStatus(status);
}

std::optional<QString> SyncEngine::callSummary(const std::optional<PendingCall>& call)
{
    if (!call)
        return std::nullopt;
    QString kind;
    if (call->direction == QLatin1String("incoming"))
        kind = call->answered ? QStringLiteral("Incoming") : QStringLiteral("Missed");
    else
        kind = QStringLiteral("Outgoing");
    QString text = kind + QStringLiteral(" call · ") + formatTime(call->occurredAt);
    if (call->durationSec >= 1)
        text += QStringLiteral(" · %1m%2s").arg(call->durationSec / 60).arg(call->durationSec % 60);
    return text;
}

} // namespace ringlore
