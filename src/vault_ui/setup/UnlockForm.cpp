/*
 * Holds the locked screen's state: the typed passphrase and recovery key, which mode is active,
 * and a wait notice. The store's busy, error and biometric signals, the presence signal and the
 * notice's ticks are all relayed as changed(), which the view answers by reading the getters
 * again. An unlock checks busy(), clears the store's error, starts the store task, arms the notice
 * only if that task is still running, and then awaits it. The secrets are cleansed when replaced
 * and again on destruction.
 */
#include "vault_ui/setup/UnlockForm.h"

#include "vault/VaultStore.h"
#include "vault_ui/PresenceAvailability.h"

namespace ringlore::vaultui {

UnlockForm::UnlockForm(VaultStore& store, const PresenceAvailability& presence, QObject* parent,
                       const Ticker::Factory& timers)
    : QObject(parent), m_store(store), m_presence(presence), m_wait(timers)
{
    connect(&m_store, &VaultStore::errorChanged, this, &UnlockForm::changed);
    // An unlock ends as the store stops being busy; the form may be gone by the time its task
    // resumes.
    connect(&m_store, &VaultStore::busyChanged, this, [this] {
        // When the unlock ends, the notice stops so that status() falls back to nullopt for the
        // next attempt.
        if (!busy())
            m_wait.stop();
        emit changed();
    });
    connect(&m_wait, &WaitNotice::tick, this, &UnlockForm::changed);
    connect(&m_store, &VaultStore::biometricEnabledChanged, this, &UnlockForm::changed);
    connect(&m_presence, &PresenceAvailability::changed, this, &UnlockForm::changed);
}

UnlockForm::~UnlockForm()
{
    // The texts are wiped here so that no copy held only by the form outlives it.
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
    // Only the field for the current mode counts: in recovery mode, a typed passphrase with an
    // empty recovery key still gives false.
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

std::optional<QString> UnlockForm::status() const
{
    // Empty until the notice is due, even while the store already reports a reason for the wait.
    return m_wait.due() ? m_store.unlockWait() : std::nullopt;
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
    // Guards against a second click or Return arriving while the first unlock is still running.
    if (busy())
        co_return;
    m_store.setError(std::nullopt);
    QCoro::Task<void> unlocking = m_useRecovery ? m_store.unlockWithRecoveryKeyAsync(m_recoveryKey)
                                                : m_store.unlockAsync(m_passphrase);
    // Called after the task is created, so a task that finished before its first suspension leaves
    // busy() false and the notice unarmed.
    noticeWait();
    co_await std::move(unlocking);
}

QCoro::Task<void> UnlockForm::unlockWithTouchId()
{
    if (busy())
        co_return;
    m_store.setError(std::nullopt);
    QCoro::Task<bool> unlocking = m_store.unlockWithBiometricsAsync();
    noticeWait();
    co_await std::move(unlocking);
}

void UnlockForm::noticeWait()
{
    if (busy())
        m_wait.start();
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
