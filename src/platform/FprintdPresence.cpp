#include "platform/FprintdPresence.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <memory>
#include <optional>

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

std::optional<QList<QVariant>> call(QDBusConnection& bus, const QString& path,
                                    const QString& interface, const QString& method,
                                    const QList<QVariant>& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

// The object path of the default reader, or empty when there is none.
QString defaultDevice(QDBusConnection& bus)
{
    const auto reply = call(bus, managerPath, managerInterface, QStringLiteral("GetDefaultDevice"));
    if (!reply || reply->isEmpty())
        return {};
    return reply->first().value<QDBusObjectPath>().path();
}

bool hasEnrolledFinger(QDBusConnection& bus, const QString& device)
{
    const auto reply =
        call(bus, device, deviceInterface, QStringLiteral("ListEnrolledFingers"), {currentUser});
    return reply && !reply->isEmpty() && !reply->first().toStringList().isEmpty();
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
// loop receives the scan's signals while the caller waits.
bool scan(QDBusConnection bus, const QString& device, std::chrono::milliseconds timeout)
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
        if (!listener.ended())
            loop.exec();
        call(bus, device, deviceInterface, QStringLiteral("VerifyStop"));
    }
    bus.disconnect(service, device, deviceInterface, signal, &listener,
                   SLOT(onVerifyStatus(QString, bool)));
    call(bus, device, deviceInterface, QStringLiteral("Release"));
    return listener.matched();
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

bool FprintdPresence::isAvailable()
{
    const QString device = defaultDevice(m_bus);
    return !device.isEmpty() && hasEnrolledFinger(m_bus, device);
}

bool FprintdPresence::confirm()
{
    const QString device = defaultDevice(m_bus);
    if (device.isEmpty() || !hasEnrolledFinger(m_bus, device))
        return false;
    bool matched = false;
    const std::unique_ptr<QThread> worker(
        QThread::create([&matched, bus = m_bus, device, timeout = m_scanTimeout] {
            matched = scan(bus, device, timeout);
        }));
    worker->start();
    worker->wait();
    return matched;
}

} // namespace ringlore

#include "FprintdPresence.moc"
