#pragma once

#include "vault/SecureBytes.h"
#include "vault/VaultKeyring.h"

#include <QString>
#include <optional>
#include <stop_token>

namespace ringlore {

class SecretStore;
class UserPresence;

// The copy of the vault master key kept in the secret store for fingerprint unlock: the
// raw 32 bytes under one service and account, released only after the user proved presence.
// No operation throws; an unreachable or locked store counts as failure or absence.
class VaultKeychain {
public:
    static const QString service; // "com.ringlore.mac.vault"
    static const QString account; // "master_key"

    VaultKeychain(SecretStore& store, UserPresence& presence);

    // Names the vault a copy belongs to: the SHA-256 of the keyring's two salts, which a new
    // vault draws afresh and which are not secret.
    static QString vaultTag(const VaultKeyring& keyring);

    // Replaces any earlier copy with the key, tagged with the vault it belongs to; true when
    // the store now holds it. Only a 32-byte key is stored.
    bool saveMasterKey(ByteView key, const QString& vault);
    // The stored key once the user confirmed presence; nothing when there is no copy, it is
    // not 32 bytes, the store cannot be read, the user did not confirm or `stop` ended the
    // prompt.
    std::optional<SecureBytes> loadMasterKey(std::stop_token stop = {});
    // Whether a copy exists, without asking the user anything.
    bool hasMasterKey();
    // The vault the copy was saved for (empty when saved without one), without asking the
    // user anything; nothing when there is no copy or the store cannot be read.
    std::optional<QString> masterKeyVault();
    // Removes the copy; failures are ignored.
    void deleteMasterKey();

private:
    std::optional<SecureBytes> storedKey();

    SecretStore& m_store;
    UserPresence& m_presence;
};

} // namespace ringlore
