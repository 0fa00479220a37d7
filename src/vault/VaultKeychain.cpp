#include "vault/VaultKeychain.h"

#include "platform/SecretStore.h"
#include "platform/UserPresence.h"
#include "vault/CryptoBackend.h"

namespace ringlore {

const QString VaultKeychain::service = QStringLiteral("com.ringlore.mac.vault");
const QString VaultKeychain::account = QStringLiteral("master_key");

VaultKeychain::VaultKeychain(SecretStore& store, UserPresence& presence)
    : m_store(store), m_presence(presence)
{
}

bool VaultKeychain::saveMasterKey(ByteView key, const QString& vault)
{
    if (key.size() != CryptoBackend::keyLength)
        return false;
    // The earlier copy goes first, so a failed write leaves no stale key behind.
    deleteMasterKey();
    QByteArray secret = toByteArray(key);
    bool saved = true;
    try {
        m_store.store(service, account, secret, vault);
    } catch (const SecretStoreError&) {
        saved = false;
    }
    cleanse(secret);
    return saved;
}

std::optional<SecureBytes> VaultKeychain::loadMasterKey(std::stop_token stop)
{
    std::optional<SecureBytes> key = storedKey();
    if (!key || !m_presence.confirm(std::move(stop)))
        return std::nullopt;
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
        return m_store.tag(service, account);
    } catch (const SecretStoreError&) {
        return std::nullopt;
    }
}

void VaultKeychain::deleteMasterKey()
{
    try {
        m_store.remove(service, account);
    } catch (const SecretStoreError&) {
    }
}

std::optional<SecureBytes> VaultKeychain::storedKey()
{
    std::optional<QByteArray> secret;
    try {
        secret = m_store.load(service, account);
    } catch (const SecretStoreError&) {
        return std::nullopt;
    }
    if (!secret)
        return std::nullopt;
    const ByteView bytes = bytesOf(*secret);
    std::optional<SecureBytes> key;
    if (bytes.size() == CryptoBackend::keyLength)
        key.emplace(bytes.begin(), bytes.end());
    cleanse(*secret);
    return key;
}

} // namespace ringlore
