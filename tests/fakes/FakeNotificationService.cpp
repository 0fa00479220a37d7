/*
 * Fakes the desktop notification service on a D-Bus connection. The object that answers
 * GetCapabilities and Notify runs on a thread of its own, and it logs each Notify under a mutex
 * that the test reads through received(). close() sends NotificationClosed from the service's
 * side.
 */
#include "fakes/FakeNotificationService.h"

#include <QDBusMessage>

namespace ringlore::test {

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

std::vector<ReceivedNotification> FakeNotificationObject::received() const
{
    const QMutexLocker lock(&m_mutex);
    return m_received;
}

QStringList FakeNotificationObject::GetCapabilities()
{
    return m_capabilities;
}

uint FakeNotificationObject::Notify(const QString& appName, uint replacesId, const QString&,
                                    const QString& summary, const QString& body, const QStringList&,
                                    const QVariantMap& hints, int timeout)
{
    const QMutexLocker lock(&m_mutex);
    // A non-zero replacesId is echoed back without advancing the counter. Otherwise ids count up
    // from 1: two new notifications get 1 and 2, and replacing 1 answers 1.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    m_received.push_back({appName, replacesId, summary, body, hints, timeout, id});
    return id;
}

FakeNotificationService::FakeNotificationService(QDBusConnection bus, QStringList capabilities)
    : m_bus(std::move(bus)), m_object(new FakeNotificationObject(std::move(capabilities)))
{
    m_object->moveToThread(&m_thread);
    m_thread.start();
    // The && means the service name is requested only if the object registered.
    m_registered = m_bus.registerObject(kPath, m_object, QDBusConnection::ExportAllSlots) &&
                   m_bus.registerService(serviceName);
}

FakeNotificationService::~FakeNotificationService()
{
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(kPath);
    m_thread.quit();
    m_thread.wait();
    // The object is deleted only after wait, once its thread no longer runs events.
    delete m_object;
}

void FakeNotificationService::close(uint id)
{
    QDBusMessage closed =
        QDBusMessage::createSignal(kPath, serviceName, QStringLiteral("NotificationClosed"));
    // Sends the id and the reason, both as uint.
    closed << id << uint(2);
    m_bus.send(closed);
}

} // namespace ringlore::test
