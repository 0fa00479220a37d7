#pragma once

#include "vault/CryptoBackend.h"
#include "vault/JsonParser.h"
#include "vault/RecordCipher.h"
#include "vault/SecureBytes.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFile.h"
#include "vault/VaultItems.h"
#include "vault/VaultKdfParams.h"
#include "vault/VaultKeychain.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultRecordMap.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <stop_token>
#include <tuple>
#include <utility>
#include <vector>

namespace ringlore {

class SecretStore;
class UserPresence;

// A change was made in memory but the vault file could not be written; the change was
// undone and the store's error reads "Could not save vault".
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
// records) and every vault operation. Each published field has a change signal that fires on
// every assignment, equal values included.
//
// Operations report failures through error() only, except the backups, which throw. A change
// is kept only when the vault file was written: otherwise it is undone, error() reads "Could
// not save vault" and the operation returns false, so memory and file never disagree.
//
// Setup, the three unlocks, the export and the import have two forms: one that runs to
// completion on the calling thread, and one (…Async) whose heavy part (key derivation,
// reading, opening and reading every record) runs on a worker thread, the store taking in the
// result on the main thread afterwards. While such a task runs busy() is true and no other of
// them starts. Locking the store (or dropping it) while one runs drops its result: nothing
// that was unlocked, created, sealed or merged meanwhile is taken in or handed out.
class VaultStore : public QObject {
    Q_OBJECT

public:
    struct RestoreSummary {
        std::int64_t written = 0;     // records sealed and stored, a repeated id each time
        std::int64_t collections = 0; // payload collections that stored any

        bool operator==(const RestoreSummary&) const = default;
    };

    // What the store reaches outside itself; tests inject fakes and predictable randomness.
    // The secret store, presence check, random generator and newId are used from the worker
    // thread of a running …Async task, one task at a time.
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
    void setup(const QString& passphrase, const QString& confirmation);
    QCoro::Task<void> setupAsync(QString passphrase, QString confirmation);
    void unlock(const QString& passphrase);
    QCoro::Task<void> unlockAsync(QString passphrase);
    void unlockWithRecoveryKey(const QString& recoveryKey);
    QCoro::Task<void> unlockWithRecoveryKeyAsync(QString recoveryKey);
    // Through the copy of the master key in the secret store, after the user proved
    // presence. A copy made for another vault fails and is removed. True when unlocked.
    // Locking the store (or dropping it) ends a prompt the task still waits on, and the key
    // read for it goes unused.
    bool unlockWithBiometrics();
    QCoro::Task<bool> unlockWithBiometricsAsync();
    // Saves a copy of the unlocked vault's master key for unlockWithBiometrics.
    void enableBiometrics();
    // Removes that copy.
    void disableBiometrics();
    void lock();

    // Record operations; each needs the store unlocked and returns true when the change is
    // in the vault file. Texts are trimmed where a new item starts; empty ones store nothing.
    bool addNote(const QString& text);
    bool updateNote(const QString& id, const QString& text);
    bool addPromise(const QString& text);
    bool togglePromise(const QString& id);
    bool addContact(const QString& name, const QString& phone);
    bool deleteRecord(const QString& collection, const QString& id);

    // The backup file's text: every record that opens, sealed under the secret with the
    // keyring's cost. Throws VaultAuthError when locked (or locked before the task's end) and
    // VaultBusyError when another task runs; changes nothing.
    QString exportBackup(const QString& secret) const;
    QCoro::Task<QString> exportBackupAsync(QString secret);
    // Merges a backup's records into the unlocked vault by id. Throws VaultAuthError when
    // locked (or locked before the task's end) or the backup does not open or hold a payload,
    // VaultSaveError (with nothing merged) when the vault file could not be written, and
    // VaultBusyError when another task runs.
    RestoreSummary importBackup(const QString& backupText, const QString& secret, bool isRecovery);
    QCoro::Task<RestoreSummary> importBackupAsync(QString backupText, QString secret,
                                                  bool isRecovery);

signals:
    void isLockedChanged();
    void isSetupChanged();
    void lastRecoveryKeyChanged();
    void errorChanged();
    void biometricEnabledChanged();
    void contactsChanged();
    void notesChanged();
    void promisesChanged();
    void draftsChanged();
    void audiosChanged();
    void busyChanged();

private:
    enum class Secret { Passphrase, RecoveryKey };
    // What the work off the main thread uses of the store, copied for it.
    struct Context {
        VaultFile file;
        CryptoBackend* random;
        std::function<QString()> newId;
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<UserPresence> presence;
    };
    // By record id: the stored sealed text a record had when it was last opened, and its item.
    template <typename Item>
    using Opened = std::map<QString, std::pair<StoredText, std::optional<Item>>>;
    using OpenedItems =
        std::tuple<Opened<VaultContactItem>, Opened<VaultPromiseItem>, Opened<VaultNoteItem>,
                   Opened<VaultDraftItem>, Opened<VaultAudioItem>>;
    struct ItemLists {
        std::vector<VaultContactItem> contacts;
        std::vector<VaultNoteItem> notes;
        std::vector<VaultPromiseItem> promises;
        std::vector<VaultDraftItem> drafts;
        std::vector<VaultAudioItem> audios;
    };
    // The vault file read whole, with its top-level members as views into its bytes.
    struct FileContents {
        QByteArray bytes;
        VaultFile::Version version;
        std::vector<JsonParser::RawMember> members;

        // The last member of that name (the one JSON readers take).
        std::optional<JsonParser::RawMember> member(QLatin1StringView name) const;
    };
    // An unlocked vault as read from its file, every record opened.
    struct Session {
        SecureBytes masterKey;
        VaultKeyring keyring;
        VaultRecordMap records;
        OpenedItems opened;
        ItemLists items;
        // A file in the old format: copied beside the vault before the first write replaces
        // it; `converted` when its entries became records that the file is still to hold.
        std::optional<QByteArray> legacyFile;
        bool converted = false;
        std::optional<VaultFile::Version> fileVersion;
    };
    using SessionResult = std::shared_ptr<Session>; // null when the vault did not open
    struct KeychainUnlock {
        bool hadKey = false;     // the user released a key of the right size
        bool otherVault = false; // it was a copy for another vault, now removed
        SessionResult session;
    };
    // The records an import seals, in payload order, with the items of those it opened.
    struct Merge {
        struct Record {
            QString collection;
            QString id;
            StoredText stored;
        };
        std::vector<Record> records;
        OpenedItems opened;
        RestoreSummary summary;
        std::exception_ptr failure;
    };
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
    void setBusy(bool busy);
    void publishItems(ItemLists items);

    Context context() const;
    bool setupAllowed(const QString& passphrase, const QString& confirmation);
    void finishSetup(std::shared_ptr<NewVaultKeys> made);
    QCoro::Task<void> unlockTask(Secret secret, QString text);
    void finishUnlock(Secret secret, SessionResult session);
    bool finishKeychainUnlock(KeychainUnlock result);
    RestoreSummary finishImport(std::shared_ptr<Merge> merge);
    void takeSession(Session& session);
    bool isUnlocked() const { return m_masterKey && !m_isLocked; }
    QString newId() const;

    // Work that runs off the main thread; none of it touches the store.
    static std::shared_ptr<NewVaultKeys> makeKeys(Context context, QString passphrase,
                                                  VaultKdfParams kdf);
    static SessionResult openSession(Context context, Secret secret, QString text);
    static KeychainUnlock openWithKeychain(Context context, std::stop_token stop);
    static QString sealBackup(Context context, SecureBytes key, VaultRecordMap records,
                              VaultKdfParams kdf, QString secret);
    static std::shared_ptr<Merge> prepareImport(Context context, SecureBytes key,
                                                QString backupText, QString secret,
                                                bool isRecovery);
    static std::optional<FileContents> readFile(const VaultFile& file);
    static VaultKeyring readKeyring(const FileContents& file);
    static void loadLegacyEntries(const Context& context, const FileContents& file,
                                  Session& session);
    static void convertLegacyEntries(const Context& context, const QJsonArray& entries,
                                     Session& session);
    static ItemLists openItems(const VaultRecordMap& records, RecordCipher& cipher,
                               OpenedItems& opened);

    // The vault file.
    bool save();
    void decodeItems();

    // Records.
    bool putRecord(const QString& collection, const QString& id, const QString& text);
    // Saves the records, or puts `before` back when the file cannot be written. `opened`:
    // items already read from records that changed, taken in before the lists are made.
    bool commitRecords(VaultRecordMap before, OpenedItems* opened = nullptr);
    std::optional<QString> recordText(const QString& collection, const QString& id) const;

    VaultFile m_file;
    VaultKdfParams m_kdf;
    Environment m_env;
    VaultKeychain m_keychain;

    bool m_isLocked = true;
    bool m_isSetup = false;
    std::optional<QString> m_lastRecoveryKey;
    std::optional<QString> m_error;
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
