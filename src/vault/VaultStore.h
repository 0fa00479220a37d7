#pragma once

#include "vault/CryptoBackend.h"
#include "vault/JsonText.h"
#include "vault/SecureBytes.h"
#include "vault/VaultBackupPayload.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultItemLists.h"
#include "vault/VaultItems.h"
#include "vault/VaultKdfParams.h"
#include "vault/VaultKeychain.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultRecordMap.h"
#include "vault/VaultSessionOpener.h"
#include "vault/VaultWriter.h"

#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <vector>

namespace ringlore {

class SecretStore;
class UserPresence;

// A change was shown but could not be written to the vault file; it was taken back and the
// store's error says why.
class VaultSaveError : public std::runtime_error {
public:
    VaultSaveError() : std::runtime_error("the vault file could not be written") {}
};

// The backup could not be made (its work failed: out of memory, say); the log says why.
class VaultBackupError : public std::runtime_error {
public:
    VaultBackupError() : std::runtime_error("the backup could not be made") {}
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
// Operations report failures through error() only, except the backups, which throw.
//
// Record changes and imports show in the lists at once and go to the file's writer
// (VaultWriter), which writes them one at a time in the order they were made, off the main
// thread; the operation ends once its change is in the file. A change is made against a
// record as someone read it and carries it: when another copy of the program changed or
// deleted that record meanwhile, the other copy's version stays. A change that is not kept
// is taken back from the lists, the operation returns false and error() says why; a change
// whose file was replaced but whose flush the disk did not confirm is kept, as the file holds
// it, and warning() says so. Records another copy wrote are opened on a worker before the
// lists show them. Locking the store or dropping it lets the writes go on; one that is then
// not kept is told by the next unlock of the vault in this program.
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
        // The file's writer in this program by default (VaultWriter::forFile).
        std::shared_ptr<VaultWriter> writer;
        // How long a change waits for another copy of the program to let go of the file.
        std::chrono::milliseconds lockWait = std::chrono::seconds(30);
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

    // What an edit of an item is made from: its record as an editor last read it.
    struct EditBase {
        std::optional<StoredText> stood; // the record then; nothing: it was gone
        StoredText last;                 // the last record that stood, whose other members stay
    };
    // The base of an edit of the record as the lists show it now; while it is gone, the
    // members of `earlier` stay.
    EditBase editBase(const QString& collection, const QString& id,
                      const std::optional<EditBase>& earlier = std::nullopt) const;
    // Whether this session added the record in a change that was not saved, and has saved no
    // change of it since: it is not in the file for that reason, not because someone deleted it.
    bool neverSaved(const QString& collection, const QString& id) const;
    // Why the changes being written wait, when they do: for the sheet that made one.
    QString saveWait() const;
    // Why an unlock that runs waits, when changes given to the file's writer before it hold it
    // up (another copy of the program holds the file, or they are being written); nothing
    // otherwise.
    std::optional<QString> unlockWait() const;

    // Record operations; each needs the store unlocked, shows its change at once and gives
    // true once it is in the vault file; false, with error() saying why, when it is not kept.
    // Texts are trimmed where a new item starts; empty ones store nothing. A toggle or delete is
    // made from the record the lists show (a toggle flips what they show); an update from its
    // base, and applies only while that still stands (a base whose record was gone puts it
    // back).
    QCoro::Task<bool> addNoteAsync(QString text);
    QCoro::Task<bool> updateNoteAsync(QString id, QString text, EditBase base);
    QCoro::Task<bool> addPromiseAsync(QString text);
    QCoro::Task<bool> togglePromiseAsync(QString id);
    QCoro::Task<bool> addContactAsync(QString name, QString phone);
    QCoro::Task<bool> deleteRecordAsync(QString collection, QString id);

    // The backup file's bytes: every record that opens, sealed under the secret with the
    // keyring's cost. Throws VaultAuthError when locked (or locked before the task's end),
    // VaultBackupError when it could not be made and VaultBusyError when another task runs;
    // changes nothing.
    QCoro::Task<QByteArray> exportBackupAsync(QString secret);
    // Merges the records of a backup file's bytes into the unlocked vault by id; the bytes are
    // let go as soon as they are decoded. Throws VaultAuthError when locked (or locked before
    // the records were merged) or the backup does not open or hold a payload, VaultSaveError
    // (with nothing merged) when the vault file could not be written, and VaultBusyError when
    // another task runs.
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
    // No vault file exists; otherwise isSetup() becomes true and error() says no vault was made.
    bool noVaultYet();
    void finishSetup(quint64 session, std::shared_ptr<NewVaultKeys> made,
                     VaultWriter::Status created);
    QCoro::Task<void> unlockTask(Secret secret, QString text);
    void finishUnlock(Secret secret, VaultSessionOpener::Opened opened);
    bool finishKeychainUnlock(VaultSessionOpener::KeychainUnlock result);
    QCoro::Task<RestoreSummary> finishImport(std::shared_ptr<VaultBackupPayload::Merge> merge);
    void takeSession(VaultSession& session);
    // After an unlock: the session's items and state, and what earlier sessions did not save.
    void showUnlocked(VaultSession& session);
    bool isUnlocked() const { return m_masterKey && !m_isLocked; }
    QString newId() const;
    void decodeItems();

    // Records. A change on its way to the file: made, given to the writer (perhaps again, after
    // the store converted what another program wrote in the old format), reported in the order
    // of the changes, then taken in.
    using Edits = VaultWriter::Edits;
    struct Pending {
        Pending(Edits edits, bool quiet);
        ~Pending(); // a change nobody took in ends not kept
        Edits edits;
        bool quiet;         // its failure is not reported (the conversion of the old format)
        bool given = false; // the writer has it
        std::optional<VaultWriter::Result> result; // the writer's last word on it
        bool reported = false;
        bool toldOpened = false; // the records the writer told of were opened
        QPromise<bool> taken;    // kept, once it is taken in
    };
    // Whether a record change may start; error() says why not.
    bool mayChange();
    // The text of a new item, trimmed; nothing, with error() saying why, when it cannot be added.
    std::optional<QString> newItemText(const QString& text);
    // A record opened and read as an object.
    struct OpenedRecord {
        QString text;
        std::vector<JsonText::Member> members;
    };
    // Nothing, with error() saying why, when it does not open or read.
    std::optional<OpenedRecord> openRecord(const StoredText& stored);
    QCoro::Task<bool> putRecord(QString collection, QString id, QString text,
                                std::optional<std::optional<StoredText>> madeFrom);
    // Shows the edits and has them written; true once they are in the file. `opened`: items
    // already read from the edited records.
    QCoro::Task<bool> change(Edits edits, OpenedItems opened);
    // Gives the change to the writer, and takes in its word when it comes.
    void give(const std::shared_ptr<Pending>& pending, QFuture<VaultWriter::Result> written);
    static QCoro::Task<void> awaitWritten(QPointer<VaultStore> store, quint64 session, QString path,
                                          std::shared_ptr<Pending> pending,
                                          QFuture<VaultWriter::Result> written);
    void written(const std::shared_ptr<Pending>& pending, VaultWriter::Result result);
    // Reports, then takes in, the changes the writer has answered, in their order.
    void takeResults();
    void takeResult(Pending& done);
    // Lists the records the writer told of, with the changes still waiting over them.
    void showTold();
    void report(Pending& done);
    // Whether the edit was made from a record of a change of this session not kept.
    bool madeFromUnkept(const VaultRecordMap::Edit& edit) const;
    // Follows which records this session added without saving them.
    void trackAdds(const Pending& done);
    // What the file's writer is doing when that holds up what waits behind it; `onceDone` ends
    // the sentence for another copy holding the file.
    std::optional<QString> writerWait(const QString& onceDone) const;
    // Opens on a worker the records another copy wrote, then takes in the results waiting.
    QCoro::Task<void> openTold(VaultRecordMap unopened);
    // Converts the old-format notes another program wrote, as an unlock does, has the writer
    // adopt them, then gives the writer again the changes that met them.
    QCoro::Task<void> convertLegacy();
    void takeConverted(VaultSession& session);
    void endConversion(const VaultWriter::Result& adopted);
    // Shows the changes not kept after an earlier session of this vault ended.
    void showLost();
    // Lets go of the records and the changes waiting; those still to be given to the writer
    // (after a conversion, which takes the key) are remembered as not saved.
    void dropRecords();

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
    // The records as the writer last told of them, and as the lists show them: those, then the
    // changes still waiting for it.
    VaultRecordMap m_told;
    VaultRecordMap m_records;
    std::deque<std::shared_ptr<Pending>> m_pending;
    // The records of changes not kept while later ones are pending: a change made from one of
    // them failed for that reason, not for another copy's.
    std::vector<StoredText> m_unkept;
    // The records (collection, id) this session added in changes that were not kept, and has
    // saved no change of since.
    std::set<std::pair<QString, QString>> m_addsNotSaved;
    bool m_opening = false;    // records another copy wrote are opened on a worker
    bool m_converting = false; // the old-format notes another program wrote are converted
    // The records decodeItems opened, so that a change opens only what changed. Emptied
    // whenever the master key changes or goes.
    OpenedItems m_opened;
    // Changes whenever the keys are taken or dropped, so that a task finishing after the store
    // was locked (or unlocked by other means) leaves its result aside; the writer knows the
    // store's changes by it.
    quint64 m_session = 0;
    // Ends the presence prompt of the fingerprint unlock that runs, on lock and when the store
    // goes: no later touch may open the vault for a user who has left it.
    std::stop_source m_promptStop;
};

} // namespace ringlore
