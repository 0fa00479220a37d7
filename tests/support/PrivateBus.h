#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace ringlore::test {

// A dbus-daemon of the test's own, with no activatable services, so tests can own
// well-known names without touching the user's session or each other.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }

    // A new connection to the bus under a name unique in this process.
    QDBusConnection connect(const QString& name);

    // Waits until everything peer sent to bus so far has reached its receivers here: a
    // peer's messages arrive in the order it sent them, so its answer to a ping comes last.
    static void roundTrip(QDBusConnection& bus, const QString& peer);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    std::vector<QString> m_connections;
};

} // namespace ringlore::test
