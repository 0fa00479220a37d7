#include "platform/FprintdPresence.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorodbuspendingcall.h>

namespace ringlore {

namespace {

const QString service = QStringLiteral("net.reactivated.Fprint");
const QString managerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString managerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString deviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
// fprintd reads an empty user name as the caller's own user.
const QString currentUser;
// Bounds a single request; a scan has its own, longer timeout.
constexpr int callTimeoutMs = 5000;

QDBusMessage request(const QString& path, const QString& interface, const QString& method,
                     const QList<QVariant>& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

QDBusMessage defaultDeviceRequest()
{
    return request(managerPath, managerInterface, QStringLiteral("GetDefaultDevice"));
}

QDBusMessage enrolledFingersRequest(const QString& device)
{
    return request(device, deviceInterface, QStringLiteral("ListEnrolledFingers"), {currentUser});
}

std::optional<QList<QVariant>> answer(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

// Waits for the reply: only on the worker threads that a check runs on.
QDBusMessage blockingCall(QDBusConnection& bus, const QDBusMessage& message)
{
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

std::optional<QList<QVariant>> call(QDBusConnection& bus, const QString& path,
                                    const QString& interface, const QString& method,
                                    const QList<QVariant>& arguments = {})
{
    return answer(blockingCall(bus, request(path, interface, method, arguments)));
}

// The object path of the default reader in its reply, or empty when there is none.
QString deviceIn(const QDBusMessage& reply)
{
    const auto arguments = answer(reply);
    if (!arguments || arguments->isEmpty())
        return {};
    return arguments->first().value<QDBusObjectPath>().path();
}

bool namesAFingerIn(const QDBusMessage& reply)
{
    const auto arguments = answer(reply);
    return arguments && !arguments->isEmpty() && !arguments->first().toStringList().isEmpty();
}

// Collects the reader's VerifyStatus signals until one ends the scan.
class ScanListener : public QObject {
    Q_OBJECT
public:
    bool ended() const { return m_ended; }
    bool matched() const { return m_matched; }

signals:
    void finished();

public slots:
    void onVerifyStatus(const QString& result, bool done)
    {
        if (!done || m_ended)
            return;
        m_ended = true;
        m_matched = result == QLatin1String("verify-match");
        emit finished();
    }

private:
    bool m_ended = false;
    bool m_matched = false;
};

// Claims the reader, runs one scan and releases it. Runs on a thread of its own, whose event
// loop receives the scan's signals while the caller waits; a stop ends the wait.
bool scan(QDBusConnection bus, const QString& device, std::chrono::milliseconds timeout,
          std::stop_token stop)
{
    if (!call(bus, device, deviceInterface, QStringLiteral("Claim"), {currentUser}))
        return false;
    ScanListener listener;
    const QString signal = QStringLiteral("VerifyStatus");
    bus.connect(service, device, deviceInterface, signal, &listener,
                SLOT(onVerifyStatus(QString, bool)));
    if (call(bus, device, deviceInterface, QStringLiteral("VerifyStart"),
             {QStringLiteral("any")})) {
        QEventLoop loop;
        QObject::connect(&listener, &ScanListener::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        const std::stop_callback stopped(stop, [&loop] {
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        if (!listener.ended() && !stop.stop_requested())
            loop.exec();
        call(bus, device, deviceInterface, QStringLiteral("VerifyStop"));
    }
    bus.disconnect(service, device, deviceInterface, signal, &listener,
                   SLOT(onVerifyStatus(QString, bool)));
    call(bus, device, deviceInterface, QStringLiteral("Release"));
    return listener.matched() && !stop.stop_requested();
}

} // namespace

FprintdPresence::FprintdPresence()
    : FprintdPresence(QDBusConnection::systemBus(), defaultScanTimeout)
{
}

FprintdPresence::FprintdPresence(const QDBusConnection& bus, std::chrono::milliseconds scanTimeout)
    : m_bus(bus), m_scanTimeout(scanTimeout)
{
}

QCoro::Task<bool> FprintdPresence::isAvailable()
{
    // Nothing of the object is used after the first wait: it may be gone by then.
    QDBusConnection bus = m_bus;
    const QDBusMessage deviceReply = co_await bus.asyncCall(defaultDeviceRequest(), callTimeoutMs);
    const QString device = deviceIn(deviceReply);
    if (device.isEmpty())
        co_return false;
    const QDBusMessage fingersReply =
        co_await bus.asyncCall(enrolledFingersRequest(device), callTimeoutMs);
    co_return namesAFingerIn(fingersReply);
}

bool FprintdPresence::confirm(std::stop_token stop)
{
    if (stop.stop_requested())
        return false;
    const QString device = deviceIn(blockingCall(m_bus, defaultDeviceRequest()));
    if (device.isEmpty() || !namesAFingerIn(blockingCall(m_bus, enrolledFingersRequest(device))))
        return false;
    bool matched = false;
    const std::unique_ptr<QThread> worker(
        QThread::create([&matched, bus = m_bus, device, timeout = m_scanTimeout, stop] {
            matched = scan(bus, device, timeout, stop);
        }));
    worker->start();
    worker->wait();
    return matched;
}

} // namespace ringlore

#include "FprintdPresence.moc"
