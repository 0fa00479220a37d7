#pragma once

#include "vault/CryptoBackend.h"
#include "vault/SecureBytes.h"
#include "vault/VaultBackupPayload.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFile.h"
#include "vault/VaultItemLists.h"
#include "vault/VaultItems.h"
#include "vault/VaultKdfParams.h"
#include "vault/VaultKeychain.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultRecordMap.h"
#include "vault/VaultSessionOpener.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace ringlore {

class SecretStore;
class UserPresence;

// A change was made in memory but the vault file could not be written; the change was
// undone and the store's error says why.
class VaultSaveError : public std::runtime_error {
public:
    VaultSaveError() : std::runtime_error("the vault file could not be written") {}
};

// Another setup, unlock, export or import task of the store runs; this one did not start.
class VaultBusyError : public std::runtime_error {
public:
    VaultBusyError() : std::runtime_error("another vault task runs") {}
};

// The Private Space: the vault's state in memory (locked or not, master key, keyring, sealed
// records), published to the views, and every vault operation. Each published field has a
// change signal that fires on every assignment, equal values included.
//
// Operations report failures through error() only, except the backups, which throw. A change
// is kept only when the vault file was written: otherwise it is undone, error() reads "Could
// not save vault" and the operation returns false, so memory and file never disagree. A change
// whose file was replaced but whose flush the disk did not confirm is kept, as the file holds
// it, and warning() says so.
//
// Setup, the three unlocks, the export and the import are tasks: their heavy part (key
// derivation, reading, opening and reading every record) runs on a worker thread
// (VaultSessionOpener, VaultBackupPayload), the store taking in the result on the main thread
// afterwards. While such a task runs busy() is true and no other of them starts. Locking the
// store (or dropping it) while one runs drops its result: nothing that was unlocked, created,
// sealed or merged meanwhile is taken in or handed out.
class VaultStore : public QObject {
    Q_OBJECT

public:
    using RestoreSummary = VaultRestoreSummary;

    // What the store reaches outside itself; tests inject fakes and predictable randomness.
    // The secret store, presence check, random generator and newId are used from the worker
    // thread of a running task, one task at a time.
    struct Environment {
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<UserPresence> presence;
        CryptoBackend* crypto = &CryptoBackend::system(); // random bytes
        std::function<QString()> newId;                   // upper-case UUID text by default
    };

    // A locked store over the vault file in the user's data directory, with the full cost
    // (65536 KiB, 3 iterations, 4 lanes), the desktop's secret store and fingerprint reader.
    static std::unique_ptr<VaultStore> makeDefault();

    // fileLocation: the vault file, or nothing for VaultFile::defaultPath(). Reads nothing
    // but whether the file exists and whether the secret store holds a copy of a key.
    VaultStore(std::optional<QString> fileLocation, VaultKdfParams kdf, Environment env,
               QObject* parent = nullptr);
    ~VaultStore() override;

    // Published fields.
    bool isLocked() const { return m_isLocked; }
    bool isSetup() const { return m_isSetup; }
    std::optional<QString> lastRecoveryKey() const { return m_lastRecoveryKey; }
    std::optional<QString> error() const { return m_error; }
    // The last save is in the file, but the disk did not confirm it; gone with the next
    // confirmed save, an unlock or the lock.
    std::optional<QString> warning() const { return m_warning; }
    bool biometricEnabled() const { return m_biometricEnabled; }
    const std::vector<VaultContactItem>& contacts() const { return m_contacts; }
    const std::vector<VaultNoteItem>& notes() const { return m_notes; }
    const std::vector<VaultPromiseItem>& promises() const { return m_promises; }
    const std::vector<VaultDraftItem>& drafts() const { return m_drafts; }
    const std::vector<VaultAudioItem>& audios() const { return m_audios; }
    // A setup, unlock, export or import task runs.
    bool busy() const { return m_busy; }

    // The views clear these: the recovery key once confirmed, the error before an attempt.
    void setLastRecoveryKey(std::optional<QString> key);
    void setError(std::optional<QString> error);

    // Creates the vault file and unlocks it. Refused, with the file untouched, when the
    // passphrases differ, the passphrase is not accepted or a vault file exists.
    QCoro::Task<void> setupAsync(QString passphrase, QString confirmation);
    QCoro::Task<void> unlockAsync(QString passphrase);
    QCoro::Task<void> unlockWithRecoveryKeyAsync(QString recoveryKey);
    // Through the copy of the master key in the secret store, after the user proved
    // presence. A copy made for another vault fails and is removed. True when unlocked.
    // Locking the store (or dropping it) ends a prompt the task still waits on, and the key
    // read for it goes unused.
    QCoro::Task<bool> unlockWithBiometricsAsync();
    // Saves a copy of the unlocked vault's master key for unlockWithBiometricsAsync.
    void enableBiometrics();
    // Removes that copy.
    void disableBiometrics();
    void lock();

    // Record operations; each needs the store unlocked and gives true once the change is in
    // the vault file. Texts are trimmed where a new item starts; empty ones store nothing.
    // When another copy of the program wrote the file since this store read it, the file is
    // read again off the main thread, what the other copy wrote is shown, and the change is
    // applied again by record id and saved; when the file cannot be read again the change is
    // dropped and error() says the Private Space was changed elsewhere. Only then does the
    // operation wait; otherwise it is done when the call returns.
    QCoro::Task<bool> addNoteAsync(QString text);
    QCoro::Task<bool> updateNoteAsync(QString id, QString text);
    QCoro::Task<bool> addPromiseAsync(QString text);
    QCoro::Task<bool> togglePromiseAsync(QString id);
    QCoro::Task<bool> addContactAsync(QString name, QString phone);
    QCoro::Task<bool> deleteRecordAsync(QString collection, QString id);

    // The backup file's bytes: every record that opens, sealed under the secret with the
    // keyring's cost. Throws VaultAuthError when locked (or locked before the task's end) and
    // VaultBusyError when another task runs; changes nothing.
    QCoro::Task<QByteArray> exportBackupAsync(QString secret);
    // Merges the records of a backup file's bytes into the unlocked vault by id; the bytes are
    // let go as soon as they are decoded. Throws VaultAuthError when locked (or locked before
    // the task's end) or the backup does not open or hold a payload, VaultSaveError (with
    // nothing merged) when the vault file could not be written (or was changed elsewhere and
    // could not be read again), and VaultBusyError when another task runs.
    QCoro::Task<RestoreSummary> importBackupAsync(QByteArray backup, QString secret,
                                                  bool isRecovery);

signals:
    void isLockedChanged();
    void isSetupChanged();
    void lastRecoveryKeyChanged();
    void errorChanged();
    void warningChanged();
    void biometricEnabledChanged();
    void contactsChanged();
    void notesChanged();
    void promisesChanged();
    void draftsChanged();
    void audiosChanged();
    void busyChanged();

private:
    using Secret = VaultSessionOpener::Secret;

    // Marks the store busy while a task runs; a store gone meanwhile is left alone.
    class BusyScope {
    public:
        explicit BusyScope(VaultStore* store);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        // The store, or null when it went while the task ran.
        VaultStore* store() const { return m_store.data(); }

    private:
        QPointer<VaultStore> m_store;
    };

    void setIsLocked(bool locked);
    void setIsSetup(bool setup);
    void setBiometricEnabled(bool enabled);
    void setWarning(std::optional<QString> warning);
    void setBusy(bool busy);
    void publishItems(VaultItemLists items);

    VaultSessionOpener opener() const;
    VaultBackupPayload payload() const;
    bool setupAllowed(const QString& passphrase, const QString& confirmation);
    void finishSetup(std::shared_ptr<NewVaultKeys> made);
    QCoro::Task<void> unlockTask(Secret secret, QString text);
    void finishUnlock(Secret secret, std::shared_ptr<VaultSession> session);
    bool finishKeychainUnlock(VaultSessionOpener::KeychainUnlock result);
    QCoro::Task<RestoreSummary> finishImport(std::shared_ptr<VaultBackupPayload::Merge> merge);
    void takeSession(VaultSession& session);
    bool isUnlocked() const { return m_masterKey && !m_isLocked; }
    QString newId() const;

    // The vault file. A save that got the file replaced sets or clears warning().
    VaultFile::Outcome save();
    void decodeItems();

    // Records.
    using Edits = std::vector<VaultRecordMap::Edit>;
    QCoro::Task<bool> putRecord(QString collection, QString id, QString text);
    // Applies the edits and saves them, catching up with another copy's write when there was
    // one; true once they are in the file. `opened`: items already read from the edited
    // records, taken in before the lists are made.
    QCoro::Task<bool> commit(Edits edits, OpenedItems opened);
    // The edits applied and saved, or undone when the file does not hold them.
    VaultFile::Outcome applyAndSave(const Edits& edits, OpenedItems& opened);
    // The records of the file read again, and its version.
    void takeRecords(VaultSession& session);
    std::optional<QString> recordText(const QString& collection, const QString& id) const;

    VaultFile m_file;
    VaultKdfParams m_kdf;
    Environment m_env;
    VaultKeychain m_keychain;

    bool m_isLocked = true;
    bool m_isSetup = false;
    std::optional<QString> m_lastRecoveryKey;
    std::optional<QString> m_error;
    std::optional<QString> m_warning;
    bool m_biometricEnabled = false;
    std::vector<VaultContactItem> m_contacts;
    std::vector<VaultNoteItem> m_notes;
    std::vector<VaultPromiseItem> m_promises;
    std::vector<VaultDraftItem> m_drafts;
    std::vector<VaultAudioItem> m_audios;
    bool m_busy = false;

    std::optional<SecureBytes> m_masterKey;
    std::optional<VaultKeyring> m_keyring;
    VaultRecordMap m_records;
    // The records decodeItems opened, so that a change opens only what changed. Emptied
    // whenever the master key changes or goes.
    OpenedItems m_opened;
    // A file in the old format read at unlock: copied beside the vault before the first
    // write replaces it.
    std::optional<QByteArray> m_legacyFile;
    // The vault file as this store last read or wrote it: a save over a file that another
    // process wrote since then is refused, and its data kept.
    std::optional<VaultFile::Version> m_fileVersion;
    // Counts the times the keys were taken or dropped, so that a task finishing after the
    // store was locked (or unlocked by other means) leaves its result aside.
    quint64 m_keysEpoch = 0;
    // Ends the presence prompt of the fingerprint unlock that runs, on lock and when the store
    // goes: no later touch may open the vault for a user who has left it.
    std::stop_source m_promptStop;
};

} // namespace ringlore
