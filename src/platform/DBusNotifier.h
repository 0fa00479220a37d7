#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

namespace ringlore {

// Notifications through org.freedesktop.Notifications. Notifications can be shown when
// the service answers. Keeps the service's id of each posted identifier, so a repost
// replaces the notification still on screen.
class DBusNotifier : public QObject, public Notifier {
    Q_OBJECT

public:
    explicit DBusNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);

    QCoro::Task<bool> requestAuthorization() override;
    void post(const Notification& notification) override;

private slots:
    void forgetClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QHash<QString, uint> m_ids; // identifier -> the service's notification id
    // Until the service tells otherwise, assume it reads markup in the body, and escape.
    bool m_bodyMarkup = true;
};

} // namespace ringlore
