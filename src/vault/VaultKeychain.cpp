/*
 * Keeps the vault master key's copy in a SecretStore under one fixed service and account. Every
 * SecretStoreError is caught, logged, and turned into false or nullopt. loadMasterKey reads and
 * checks the stored copy before asking UserPresence, so a missing or malformed copy never prompts
 * the user. saveMasterKey deletes before it stores.
 */
#include "vault/VaultKeychain.h"

#include "platform/SecretStore.h"
#include "platform/UserPresence.h"
#include "vault/CryptoBackend.h"
#include "vault/VaultLog.h"

#include <openssl/sha.h>

namespace ringlore {

const QString VaultKeychain::service = QStringLiteral("com.ringlore.mac.vault");
const QString VaultKeychain::account = QStringLiteral("master_key");

VaultKeychain::VaultKeychain(SecretStore& store, UserPresence& presence)
    : m_store(store), m_presence(presence)
{
}

QString VaultKeychain::vaultTag(const VaultKeyring& keyring)
{
    // The passphrase salt comes first, then the recovery salt. The result is the 64-character
    // lowercase hex form of the 32-byte digest.
    const QByteArray salts = keyring.passphraseSalt + keyring.recoverySalt;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(salts.constData()), std::size_t(salts.size()),
           digest);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

bool VaultKeychain::saveMasterKey(ByteView key, const QString& vault)
{
    // A key of the wrong length is refused before the delete, so an earlier copy survives.
    if (key.size() != CryptoBackend::keyLength)
        return false;
    // The earlier copy goes first, so a failed write leaves no stale key behind.
    deleteMasterKey();
    QByteArray secret = toByteArray(key);
    bool saved = true;
    try {
        m_store.store(service, account, secret, vault);
    } catch (const SecretStoreError& e) {
        qCWarning(lcVault, "The copy of the vault key was not saved in the secret store: %s",
                  qUtf8Printable(e.message()));
        saved = false;
    }
    // The temporary copy is wiped whether the store call succeeded or threw.
    cleanse(secret);
    return saved;
}

std::optional<SecureBytes> VaultKeychain::loadMasterKey(std::stop_token stop)
{
    std::optional<SecureBytes> key = storedKey();
    if (!key)
        return std::nullopt;
    // The key is read before the prompt; when confirmation fails or `stop` ends it, the read key
    // is simply dropped.
    if (!m_presence.confirm(std::move(stop))) {
        qCWarning(lcVault, "The copy of the vault key stays unused: presence was not confirmed");
        return std::nullopt;
    }
    return key;
}

bool VaultKeychain::hasMasterKey()
{
    // The tag is read without the secret, so the key does not leave the store here.
    return masterKeyVault().has_value();
}

std::optional<QString> VaultKeychain::masterKeyVault()
{
    try {
        // Only the tag is asked for, so no prompt is shown and the secret is not loaded.
        return m_store.tag(service, account);
    } catch (const SecretStoreError& e) {
        qCWarning(lcVault, "The secret store could not be asked for a copy of the vault key: %s",
                  qUtf8Printable(e.message()));
        return std::nullopt;
    }
}

void VaultKeychain::deleteMasterKey()
{
    try {
        m_store.remove(service, account);
    } catch (const SecretStoreError& e) {
        qCWarning(lcVault, "The copy of the vault key was not removed from the secret store: %s",
                  qUtf8Printable(e.message()));
    }
}

std::optional<SecureBytes> VaultKeychain::storedKey()
{
    std::optional<QByteArray> secret;
    try {
        secret = m_store.load(service, account);
    } catch (const SecretStoreError& e) {
        qCWarning(lcVault, "The copy of the vault key could not be read from the secret store: %s",
                  qUtf8Printable(e.message()));
        return std::nullopt;
    }
    if (!secret) {
        qCWarning(lcVault, "The secret store holds no copy of the vault key");
        return std::nullopt;
    }
    const ByteView bytes = bytesOf(*secret);
    std::optional<SecureBytes> key;
    // Only an exactly keyLength-byte secret becomes a key; any other length logs and yields
    // nothing.
    if (bytes.size() == CryptoBackend::keyLength)
        key.emplace(bytes.begin(), bytes.end());
    else
        qCWarning(lcVault, "The copy of the vault key in the secret store is not a 256-bit key");
    // The loaded secret is wiped on both paths once its bytes were copied or rejected.
    cleanse(*secret);
    return key;
}

} // namespace ringlore
