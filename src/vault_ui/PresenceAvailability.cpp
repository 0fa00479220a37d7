/*
 * Keeps the platform's last answer on whether the user's presence can be checked, asking in a
 * detached coroutine so the calling thread never waits.
 */
#include "vault_ui/PresenceAvailability.h"

#include "platform/RunDetached.h"
#include "platform/UserPresence.h"
#include "vault_ui/VaultUiLog.h"

namespace ringlore::vaultui {

PresenceAvailability::PresenceAvailability(std::shared_ptr<UserPresence> presence, QObject* parent)
    : QObject(parent), m_presence(std::move(presence))
{
}

void PresenceAvailability::refresh()
{
    // Only one question is open at a time: a refresh while one is open is dropped, and changed()
    // follows that open question's answer.
    if (m_asking)
        return;
    m_asking = true;
    runDetached(ask(this, m_presence), lcVaultUi);
}

// The check is held until it answers; the object may go meanwhile.
QCoro::Task<void> PresenceAvailability::ask(QPointer<PresenceAvailability> self,
                                            std::shared_ptr<UserPresence> presence)
{
    const bool available = co_await presence->isAvailable();
    if (!self)
        co_return;
    self->m_asking = false;
    self->m_available = available;
    emit self->changed();
}

} // namespace ringlore::vaultui
