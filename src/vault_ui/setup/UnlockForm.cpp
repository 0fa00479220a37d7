#include "vault_ui/setup/UnlockForm.h"

#include "platform/UserPresence.h"
#include "vault/VaultStore.h"

namespace ringlore::vaultui {

UnlockForm::UnlockForm(VaultStore& store, UserPresence& presence, QObject* parent)
    : QObject(parent), m_store(store), m_presence(presence)
{
    m_presenceAvailable = m_presence.isAvailable();
    connect(&m_store, &VaultStore::errorChanged, this, &UnlockForm::changed);
    connect(&m_store, &VaultStore::biometricEnabledChanged, this, &UnlockForm::checkPresence);
}

void UnlockForm::checkPresence()
{
    m_presenceAvailable = m_presence.isAvailable();
    emit changed();
}

void UnlockForm::setPassphrase(const QString& passphrase)
{
    m_passphrase = passphrase;
    emit changed();
}

void UnlockForm::setRecoveryKey(const QString& recoveryKey)
{
    m_recoveryKey = recoveryKey;
    emit changed();
}

bool UnlockForm::canUnlock() const
{
    return !(m_useRecovery ? m_recoveryKey : m_passphrase).isEmpty();
}

bool UnlockForm::offersTouchId() const
{
    return m_store.biometricEnabled() && m_presenceAvailable && !m_useRecovery;
}

QString UnlockForm::modeTitle() const
{
    return m_useRecovery ? QStringLiteral("Use passphrase") : QStringLiteral("Use recovery key");
}

void UnlockForm::unlock()
{
    m_store.setError(std::nullopt);
    if (m_useRecovery)
        m_store.unlockWithRecoveryKey(m_recoveryKey);
    else
        m_store.unlock(m_passphrase);
}

void UnlockForm::unlockWithTouchId()
{
    m_store.setError(std::nullopt);
    m_store.unlockWithBiometrics();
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
