/*
 * Starts a dbus-daemon from a config written into the object's temporary folder, which listens on
 * a unix socket there and lets any connection own any name, then reads the address the daemon
 * prints as its first line. Any failure along the way leaves the address empty, which isRunning
 * reports. Connections made through connect are recorded by name so the destructor can disconnect
 * them before it kills the daemon.
 */
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QFile>

namespace ringlore::test {

namespace {

QByteArray busConfig(const QString& socketDir)
{
    return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir=") +
           socketDir.toUtf8() +
           QByteArrayLiteral("</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                             "</policy></busconfig>\n");
}

} // namespace

PrivateBus::PrivateBus()
{
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(busConfig(m_dir.path())) < 0)
        return;
    file.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                    QStringLiteral("--config-file=") + config});
    // A hang guard only: the daemon prints its address as soon as it listens.
    if (!m_daemon.waitForStarted(10000))
        return;
    // Waits for a whole line, since the address may arrive in pieces; it gives up once ten seconds
    // pass with nothing to read, and the address is then left empty.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
}

QDBusConnection PrivateBus::connect(const QString& name)
{
    m_connections.push_back(name);
    return QDBusConnection::connectToBus(m_address, name);
}

void PrivateBus::roundTrip(QDBusConnection& bus, const QString& peer)
{
    bus.call(QDBusMessage::createMethodCall(peer, QStringLiteral("/"),
                                            QStringLiteral("org.freedesktop.DBus.Peer"),
                                            QStringLiteral("Ping")));
    // The call blocks until the ping's reply arrives, and processing events then delivers the
    // messages from peer that were queued ahead of that reply.
    QCoreApplication::processEvents();
}

} // namespace ringlore::test
