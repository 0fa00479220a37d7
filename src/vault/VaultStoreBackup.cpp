// Backup export and import tasks of VaultStore.
#include "vault/VaultAuthError.h"
#include "vault/VaultLog.h"
#include "vault/VaultStore.h"
#include "vault/WorkerResult.h"

#include <QtConcurrent/QtConcurrentRun>

namespace ringlore {

namespace {

// The import's heavy part on a worker. The arguments are moved into the call rather than
// copied (as QtConcurrent::run copies a function's arguments, keeping its own until the call
// returns), so that the import can let the file's bytes go once it has decoded them.
QFuture<std::shared_ptr<VaultBackupPayload::Merge>> prepareOnWorker(VaultBackupPayload backups,
                                                                    SecureBytes key,
                                                                    QByteArray backup,
                                                                    QString secret, bool isRecovery)
{
    return QtConcurrent::run([backups = std::move(backups), key = std::move(key),
                              backup = std::move(backup), secret = std::move(secret),
                              isRecovery]() mutable {
        return backups.prepareImport(std::move(key), std::move(backup), std::move(secret),
                                     isRecovery);
    });
}

} // namespace

QCoro::Task<QByteArray> VaultStore::exportBackupAsync(QString secret)
{
    if (m_busy)
        throw VaultBusyError();
    if (!isUnlocked() || !m_keyring)
        throw VaultAuthError();
    const BusyScope busy(this);
    const quint64 session = m_session;
    std::optional<QByteArray> backup = co_await resultLater(
        QtConcurrent::run(&VaultBackupPayload::sealBackup, payload(), *m_masterKey, m_records,
                          m_keyring->kdf, std::move(secret)));
    VaultStore* store = busy.store();
    // Locked meanwhile: the user has left the vault, and its backup goes with it.
    if (!store || store->m_session != session || !store->isUnlocked())
        throw VaultAuthError();
    if (!backup)
        throw VaultBackupError();
    co_return std::move(*backup);
}

QCoro::Task<VaultStore::RestoreSummary>
VaultStore::finishImport(std::shared_ptr<VaultBackupPayload::Merge> merge)
{
    if (merge->failure)
        std::rethrow_exception(merge->failure);
    Edits edits;
    edits.reserve(merge->records.size());
    for (VaultBackupPayload::Merge::Record& record : merge->records)
        edits.push_back({std::move(record.collection), std::move(record.id),
                         std::move(record.stored), std::nullopt});
    merge->records.clear();
    const bool kept = co_await change(std::move(edits), std::move(merge->opened));
    if (!kept) {
        qCWarning(lcVault, "The backup's records were not merged: the vault file was not saved");
        throw VaultSaveError();
    }
    co_return merge->summary;
}

QCoro::Task<VaultStore::RestoreSummary>
VaultStore::importBackupAsync(QByteArray backup, QString secret, bool isRecovery)
{
    if (m_busy)
        throw VaultBusyError();
    if (!isUnlocked())
        throw VaultAuthError();
    const BusyScope busy(this);
    const quint64 session = m_session;
    std::shared_ptr<VaultBackupPayload::Merge> merge = co_await resultLater(
        prepareOnWorker(payload(), *m_masterKey, std::move(backup), std::move(secret), isRecovery));
    VaultStore* store = busy.store();
    // Locked meanwhile: the records were sealed with a key the store no longer holds.
    if (!store || store->m_session != session || !store->isUnlocked())
        throw VaultAuthError();
    const RestoreSummary summary = co_await store->finishImport(std::move(merge));
    co_return summary;
}

} // namespace ringlore
