#include "vault_ui/setup/UnlockForm.h"

#include "vault/VaultStore.h"
#include "vault_ui/PresenceAvailability.h"

namespace ringlore::vaultui {

UnlockForm::UnlockForm(VaultStore& store, const PresenceAvailability& presence, QObject* parent)
    : QObject(parent), m_store(store), m_presence(presence)
{
    connect(&m_store, &VaultStore::errorChanged, this, &UnlockForm::changed);
    connect(&m_store, &VaultStore::busyChanged, this, &UnlockForm::changed);
    connect(&m_store, &VaultStore::biometricEnabledChanged, this, &UnlockForm::changed);
    connect(&m_presence, &PresenceAvailability::changed, this, &UnlockForm::changed);
}

UnlockForm::~UnlockForm()
{
    cleanse(m_passphrase);
    cleanse(m_recoveryKey);
}

void UnlockForm::setPassphrase(const QString& passphrase)
{
    replaceSecret(m_passphrase, passphrase);
    emit changed();
}

void UnlockForm::setRecoveryKey(const QString& recoveryKey)
{
    replaceSecret(m_recoveryKey, recoveryKey);
    emit changed();
}

bool UnlockForm::canUnlock() const
{
    return !(m_useRecovery ? m_recoveryKey : m_passphrase).isEmpty() && !busy();
}

bool UnlockForm::busy() const
{
    return m_store.busy();
}

QString UnlockForm::unlockTitle() const
{
    return busy() ? QStringLiteral("Unlocking…") : QStringLiteral("Unlock");
}

bool UnlockForm::offersTouchId() const
{
    return m_store.biometricEnabled() && m_presence.available() && !m_useRecovery;
}

QString UnlockForm::modeTitle() const
{
    return m_useRecovery ? QStringLiteral("Use passphrase") : QStringLiteral("Use recovery key");
}

QCoro::Task<void> UnlockForm::unlock()
{
    if (busy())
        co_return;
    m_store.setError(std::nullopt);
    if (m_useRecovery)
        co_await m_store.unlockWithRecoveryKeyAsync(m_recoveryKey);
    else
        co_await m_store.unlockAsync(m_passphrase);
}

QCoro::Task<void> UnlockForm::unlockWithTouchId()
{
    if (busy())
        co_return;
    m_store.setError(std::nullopt);
    co_await m_store.unlockWithBiometricsAsync();
}

void UnlockForm::toggleRecoveryMode()
{
    m_useRecovery = !m_useRecovery;
    emit changed();
}

std::optional<QString> UnlockForm::error() const
{
    return m_store.error();
}

} // namespace ringlore::vaultui
