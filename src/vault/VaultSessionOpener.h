#pragma once

#include "vault/CryptoBackend.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFileFormat.h"
#include "vault/VaultKdfParams.h"
#include "vault/VaultSession.h"
#include "vault/VaultWriter.h"

#include <QString>
#include <functional>
#include <memory>
#include <stop_token>
#include <variant>

namespace ringlore {

class SecretStore;
class UserPresence;

// The heavy part of setup and of the unlocks, run off the main thread: making a new vault's
// keys, and opening the vault file into a session by a secret or by the copy of the master
// key in the secret store. A copy of the opener goes to each task; the random generator,
// secret store and presence check are used from its thread, one task at a time. The file is
// read in the writer's turn, after what it was given to write before.
class VaultSessionOpener {
public:
    enum class Secret { Passphrase, RecoveryKey };
    // Why a vault did not open.
    enum class Failure {
        wrongSecret, // the secret (or the key copy) does not open it
        missing,
        unreadable,
        notRegular, // a named pipe, a device or the like: never read
        tooLarge,
        damaged, // not a vault file, or its keyring cannot be read
        failed,  // the work failed (out of memory, say)
    };
    struct Opened {
        std::shared_ptr<VaultSession> session; // null when the vault did not open, for:
        Failure failure = Failure::failed;
    };
    struct KeychainUnlock {
        bool hadKey = false;     // the user released a key of the right size
        bool otherVault = false; // it was a copy for another vault, now removed
        Opened opened;
    };

    // newId: ids for legacy entries without one.
    VaultSessionOpener(std::shared_ptr<VaultWriter> writer, CryptoBackend& random,
                       std::function<QString()> newId, std::shared_ptr<SecretStore> secrets,
                       std::shared_ptr<UserPresence> presence);

    // A new vault's keys; null when the passphrase is not accepted or the keys could not be
    // made.
    std::shared_ptr<NewVaultKeys> makeKeys(QString passphrase, VaultKdfParams kdf) const;
    // The vault file opened with the secret, its old-format entries converted.
    Opened openSession(Secret secret, QString text) const;
    // The vault file opened again with the key of a session, its old-format entries converted:
    // another program wrote it meanwhile. Refused as unreadable when it holds another vault.
    Opened reopen(SecureBytes key, VaultKeyring keyring) const;
    // The vault file opened with the key copy, once the user proved presence; a copy made for
    // another vault is removed. `stop` ends the prompt, and the key read for it goes unused.
    KeychainUnlock openWithKeychain(std::stop_token stop) const;

private:
    // The file read, in turn after what the writer was given, and a session of its version and
    // keyring with nothing opened yet.
    struct FileSession {
        VaultFileFormat::Contents file;
        std::shared_ptr<VaultSession> session;
    };
    // Why not, when the file cannot be read or holds no keyring that can be read (damaged).
    std::variant<FileSession, Failure> readSession() const;
    // Converts the file's old-format entries with the session's master key, then opens its
    // records into items.
    void openRecords(const VaultFileFormat::Contents& file, VaultSession& session) const;

    std::shared_ptr<VaultWriter> m_writer;
    CryptoBackend* m_random;
    std::function<QString()> m_newId;
    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<UserPresence> m_presence;
};

} // namespace ringlore
