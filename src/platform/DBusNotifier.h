#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <optional>

class QDBusPendingCallWatcher;

namespace ringlore {

// Notifications through org.freedesktop.Notifications. Notifications can be shown when
// the service answers. Keeps the service's id of each posted identifier, so a repost
// replaces the notification still on screen; a repost made before the service answered the
// identifier's last post waits for that answer (the latest repost only), then replaces.
class DBusNotifier : public QObject, public Notifier {
    Q_OBJECT

public:
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);

    QCoro::Task<bool> requestAuthorization() override;
    void post(const Notification& notification) override;

    // Whether a post is still waiting for the service's answer, or for an earlier one's.
    bool awaitsAnswers() const { return !m_unanswered.isEmpty(); }

private slots:
    void forgetClosed(uint id, uint reason);

private:
    void send(const Notification& notification);
    void answered(const QString& identifier, const QDBusPendingCallWatcher& call);

    QDBusConnection m_bus;
    QHash<QString, uint> m_ids; // identifier -> the service's notification id
    // identifier -> the repost that waits for the answer to its last post, if any
    QHash<QString, std::optional<Notification>> m_unanswered;
    // Until the service tells otherwise, assume it reads markup in the body, and escape.
    bool m_bodyMarkup = true;
};

} // namespace ringlore
