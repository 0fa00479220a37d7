#pragma once

#include "calls/PendingCall.h"
#include "platform/Notifier.h"

#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ringlore {

// Announces the newest calls of a sync cycle as desktop notifications.
class CallNotifier {
public:
    explicit CallNotifier(std::shared_ptr<Notifier> notifier);

    // Asks whether notifications may be shown and keeps the answer (false until then, and
    // when the request fails). Never throws.
    QCoro::Task<void> requestAuthorization();
    bool authorized() const { return m_state->authorized; }

    // Posts the last three of a cycle's new calls (oldest first), the newest last; nothing
    // unless authorized. Never fails.
    void notify(const std::vector<PendingCall>& calls) const;

    // "call-" + id; "Incoming call" or "Outgoing call"; the number, then the duration when
    // answered, or "Missed".
    static Notification notificationFor(const PendingCall& call);
    // "<s> sec" under a minute, else "<m> min <s> sec".
    static QString durationText(qint64 seconds);

private:
    // Shared with a permission request still waiting, which may outlive this object.
    struct State {
        std::shared_ptr<Notifier> notifier;
        bool authorized = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace ringlore
