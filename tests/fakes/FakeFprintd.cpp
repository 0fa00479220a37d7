/*
 * Fakes fprintd on a D-Bus connection. A manager object and a fingerprint device object are
 * registered on the given bus, then moved to a worker thread, so they can answer calls while the
 * test thread blocks waiting on a reply. The device logs every call under a mutex and, once
 * verification starts, emits the scripted statuses. The manager can hold back its GetDefaultDevice
 * replies until the test calls releaseAnswers, which runs releaseHeld on the manager's own thread.
 */
#include "fakes/FakeFprintd.h"

#include <QTimer>

namespace ringlore::test {

namespace {

const QString serviceName = QStringLiteral("net.reactivated.Fprint");
const QString managerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString devicePath = QStringLiteral("/net/reactivated/Fprint/Device/0");

} // namespace

QStringList FakeFprintDevice::calls() const
{
    // Calls are recorded on the service thread while the test reads them from its own thread, so
    // both sides take the lock.
    const QMutexLocker lock(&m_mutex);
    return m_calls;
}

void FakeFprintDevice::record(const QString& call)
{
    const QMutexLocker lock(&m_mutex);
    m_calls.append(call);
}

QStringList FakeFprintDevice::ListEnrolledFingers(const QString& user)
{
    record(QStringLiteral("ListEnrolledFingers ") + user);
    // fprintd answers with an error, not an empty list, when nothing is enrolled.
    if (m_enrolled.isEmpty())
        sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints"),
                       QStringLiteral("Failed to discover prints"));
    // Once sendErrorReply has run, the caller gets the error and this returned list is not sent.
    return m_enrolled;
}

void FakeFprintDevice::Claim(const QString& user)
{
    record(QStringLiteral("Claim ") + user);
}

void FakeFprintDevice::Release()
{
    record(QStringLiteral("Release"));
}

void FakeFprintDevice::VerifyStart(const QString& finger)
{
    record(QStringLiteral("VerifyStart ") + finger);
    // The statuses follow the reply, as the reader reports them while the user scans.
    QTimer::singleShot(0, this, [this] {
        // Every scripted status is emitted in one pass, in list order. The done flag is passed on
        // to the caller and does not stop the loop.
        for (const ScanStatus& status : m_scan)
            emit VerifyStatus(status.first, status.second);
    });
}

void FakeFprintDevice::VerifyStop()
{
    record(QStringLiteral("VerifyStop"));
}

QDBusObjectPath FakeFprintManager::GetDefaultDevice()
{
    // setDelayedReply stops the bus from sending the return value. The connection and the message
    // are kept so that releaseHeld can answer later, and the empty path returned here is
    // discarded.
    if (m_holding) {
        setDelayedReply(true);
        m_held.append({connection(), message()});
        return {};
    }
    if (!m_hasDevice)
        sendErrorReply(QStringLiteral("net.reactivated.Fprint.Error.NoSuchDevice"),
                       QStringLiteral("No devices available"));
    return QDBusObjectPath(devicePath);
}

void FakeFprintManager::releaseHeld()
{
    // The flag is cleared first, so requests that arrive after this point are answered at once by
    // GetDefaultDevice.
    m_holding = false;
    for (auto& [bus, request] : m_held)
        bus.send(request.createReply(QVariant::fromValue(QDBusObjectPath(devicePath))));
    m_held.clear();
}

void FakeFprintd::releaseAnswers()
{
    // The blocking queued call runs releaseHeld on the manager's thread, which owns m_held, and
    // returns only after the held replies have been sent. Calling this from that same thread would
    // deadlock.
    QMetaObject::invokeMethod(m_manager, &FakeFprintManager::releaseHeld,
                              Qt::BlockingQueuedConnection);
}

FakeFprintd::FakeFprintd(QDBusConnection bus, bool hasDevice, QStringList enrolled,
                         QList<ScanStatus> scan)
    : m_bus(std::move(bus)), m_manager(new FakeFprintManager(hasDevice)),
      m_device(new FakeFprintDevice(std::move(enrolled), std::move(scan)))
{
    // Exporting the signals gives the device a helper child, made here and moved with it.
    const bool exported =
        m_bus.registerObject(managerPath, m_manager, QDBusConnection::ExportAllSlots) &&
        m_bus.registerObject(devicePath, m_device,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    m_manager->moveToThread(&m_thread);
    m_device->moveToThread(&m_thread);
    m_thread.start();
    // The service name is claimed last, once the objects are registered and their thread is
    // running. It is skipped if either object failed to register.
    m_registered = exported && m_bus.registerService(serviceName);
}

FakeFprintd::~FakeFprintd()
{
    // The name and the objects are taken off the bus first, so no new calls reach objects that are
    // about to be deleted.
    m_bus.unregisterService(serviceName);
    m_bus.unregisterObject(devicePath);
    m_bus.unregisterObject(managerPath);
    // Deleted on their own thread, where the bus relays their signals, as it finishes.
    m_device->deleteLater();
    m_manager->deleteLater();
    m_thread.quit();
    // wait returns only after the thread has finished, so both objects are gone before the bus
    // connection member is destroyed.
    m_thread.wait();
}

} // namespace ringlore::test
