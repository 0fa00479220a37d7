/*
 * Turns a sync cycle's new calls into notifications through a shared Notifier, once the user has
 * allowed them. requestAuthorization stores the answer in a State that the waiting coroutine also
 * holds, so the answer still lands if this object is gone first. notify reads that flag and posts
 * at most the last three calls. Each call's notification comes from notificationFor, whose body is
 * built by bodyFor and durationText.
 */
#include "sync/CallNotifier.h"

#include <QStringList>
#include <algorithm>

namespace ringlore {

namespace {

constexpr size_t kNotifiedPerCycle = 3;

QString bodyFor(const PendingCall& call)
{
    QStringList parts{call.address};
    // An answered call under one second gets no duration: the body is the address alone. At 75
    // seconds it reads "<address> · 1 min 15 sec".
    if (!call.answered)
        parts.append(QStringLiteral("Missed"));
    else if (call.durationSec >= 1)
        parts.append(CallNotifier::durationText(call.durationSec));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

CallNotifier::CallNotifier(std::shared_ptr<Notifier> notifier)
    : m_state(std::make_shared<State>(State{std::move(notifier), false}))
{
}

QCoro::Task<void> CallNotifier::requestAuthorization()
{
    // The local copy of the shared pointer keeps State alive across the co_await.
    const std::shared_ptr<State> state = m_state;
    const bool granted = co_await state->notifier->requestAuthorization();
    state->authorized = granted;
}

void CallNotifier::notify(const std::vector<PendingCall>& calls) const
{
    if (!m_state->authorized)
        return;
    // min keeps this from going below zero. With 5 calls, first is 2 and indices 2 to 4 are
    // posted. With 2 calls, or none, first is 0.
    const size_t first = calls.size() - std::min(calls.size(), kNotifiedPerCycle);
    for (size_t i = first; i < calls.size(); ++i)
        m_state->notifier->post(notificationFor(calls[i]));
}

Notification CallNotifier::notificationFor(const PendingCall& call)
{
    // Any direction other than "incoming" is titled as outgoing.
    const bool incoming = call.direction == QLatin1String("incoming");
    return Notification{
        QStringLiteral("call-") + call.callID,
        incoming ? QStringLiteral("Incoming call") : QStringLiteral("Outgoing call"),
        bodyFor(call),
        {{QStringLiteral("callID"), call.callID}},
    };
}

QString CallNotifier::durationText(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 sec").arg(seconds);
    // For example, 125 seconds gives "2 min 5 sec".
    return QStringLiteral("%1 min %2 sec").arg(seconds / 60).arg(seconds % 60);
}

} // namespace ringlore
