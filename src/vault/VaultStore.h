#pragma once

#include "vault/CryptoBackend.h"
#include "vault/JsonParser.h"
#include "vault/SecureBytes.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFile.h"
#include "vault/VaultItems.h"
#include "vault/VaultKdfParams.h"
#include "vault/VaultKeychain.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultRecordMap.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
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

// The Private Space: the vault's state in memory (locked or not, master key, keyring, sealed
// records) and every vault operation, run to completion on the main thread. Each published
// field has a change signal that fires on every assignment, equal values included.
//
// Operations report failures through error() only, except the backups, which throw. A change
// is kept only when the vault file was written: otherwise it is undone, error() reads "Could
// not save vault" and the operation returns false, so memory and file never disagree.
class VaultStore : public QObject {
    Q_OBJECT

public:
    struct RestoreSummary {
        std::int64_t written = 0;     // records sealed and stored, a repeated id each time
        std::int64_t collections = 0; // payload collections that stored any

        bool operator==(const RestoreSummary&) const = default;
    };

    // What the store reaches outside itself; tests inject fakes and predictable randomness.
    struct Environment {
        std::shared_ptr<SecretStore> secrets;
        std::shared_ptr<UserPresence> presence;
        CryptoBackend* crypto = &CryptoBackend::system(); // random bytes and the cipher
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

    // The views clear these: the recovery key once confirmed, the error before an attempt.
    void setLastRecoveryKey(std::optional<QString> key);
    void setError(std::optional<QString> error);

    // Creates the vault file and unlocks it. Refused, with the file untouched, when the
    // passphrases differ, the passphrase is not accepted or a vault file exists.
    void setup(const QString& passphrase, const QString& confirmation);
    void unlock(const QString& passphrase);
    void unlockWithRecoveryKey(const QString& recoveryKey);
    // Through the copy of the master key in the secret store, after the user proved
    // presence. A copy made for another vault fails and is removed. True when unlocked.
    bool unlockWithBiometrics();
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
    // keyring's cost. Throws VaultAuthError when locked; changes nothing.
    QString exportBackup(const QString& secret) const;
    // Merges a backup's records into the unlocked vault by id. Throws VaultAuthError when
    // locked or the backup does not open or hold a payload, and VaultSaveError (with nothing
    // merged) when the vault file could not be written.
    RestoreSummary importBackup(const QString& backupText, const QString& secret, bool isRecovery);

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

private:
    enum class Secret { Passphrase, RecoveryKey };
    // By record id: the sealed text a record had when it was last opened, and its item.
    template <typename Item>
    using Opened = std::map<QString, std::pair<QString, std::optional<Item>>>;
    // The vault file read whole, with its top-level members as views into its bytes.
    struct FileContents {
        QByteArray bytes;
        std::vector<JsonParser::RawMember> members;

        // The last member of that name (the one JSON readers take).
        std::optional<JsonParser::RawMember> member(QLatin1StringView name) const;
    };

    void setIsLocked(bool locked);
    void setIsSetup(bool setup);
    void setBiometricEnabled(bool enabled);
    void publishItems(std::vector<VaultContactItem> contacts, std::vector<VaultNoteItem> notes,
                      std::vector<VaultPromiseItem> promises, std::vector<VaultDraftItem> drafts,
                      std::vector<VaultAudioItem> audios);

    void takeKeys(SecureBytes masterKey, VaultKeyring keyring);
    void unlockWith(Secret secret, const QString& text);
    bool openForBiometrics(SecureBytes key);
    bool isUnlocked() const { return m_masterKey && !m_isLocked; }
    QString newId() const;

    // The vault file.
    bool save();
    std::optional<FileContents> readFile() const;
    static VaultKeyring readKeyring(const FileContents& file);
    void loadRecords(const FileContents& file);
    void convertLegacyEntries(const QJsonArray& entries);
    void decodeItems();

    // Records.
    bool putRecord(const QString& collection, const QString& id, const QString& text);
    bool commitRecords(VaultRecordMap before);
    std::optional<QString> recordText(const QString& collection, const QString& id) const;

    VaultFile m_file;
    VaultKdfParams m_kdf;
    Environment m_env;
    VaultCrypto m_crypto;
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

    std::optional<SecureBytes> m_masterKey;
    std::optional<VaultKeyring> m_keyring;
    VaultRecordMap m_records;
    // The records decodeItems opened, so that a change opens only what changed. Emptied
    // whenever the master key changes or goes.
    std::tuple<Opened<VaultContactItem>, Opened<VaultPromiseItem>, Opened<VaultNoteItem>,
               Opened<VaultDraftItem>, Opened<VaultAudioItem>>
        m_opened;
    // A file in the old format read at unlock: copied beside the vault before the first
    // write replaces it.
    std::optional<QByteArray> m_legacyFile;
};

} // namespace ringlore
