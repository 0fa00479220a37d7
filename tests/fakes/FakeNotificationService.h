#pragma once

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <vector>

namespace ringlore::test {

// What the fake service was asked to show.
struct ReceivedNotification {
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0; // the id the service answered with
};

// The object behind org.freedesktop.Notifications; it lives on the service's own thread.
class FakeNotificationObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit FakeNotificationObject(QStringList capabilities)
        : m_capabilities(std::move(capabilities))
    {
    }

    std::vector<ReceivedNotification> received() const;

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout);

private:
    const QStringList m_capabilities;
    mutable QMutex m_mutex;
    std::vector<ReceivedNotification> m_received;
    uint m_lastId = 0;
};

// A notification service on a bus, answering from a thread of its own.
class FakeNotificationService {
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");

    FakeNotificationService(QDBusConnection bus, QStringList capabilities);
    ~FakeNotificationService();

    bool isRegistered() const { return m_registered; }
    std::vector<ReceivedNotification> received() const { return m_object->received(); }
    // The service closes a notification, as when the user dismisses it.
    void close(uint id);

private:
    QDBusConnection m_bus;
    QThread m_thread;
    FakeNotificationObject* m_object;
    bool m_registered = false;
};

} // namespace ringlore::test
