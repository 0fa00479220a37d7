#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <utility>

namespace ringlore::test {

// One status a scan reports: the result name and whether it ends the scan.
using ScanStatus = std::pair<QString, bool>;

// The default reader of the fake fprintd. It lives on the service's own thread.
class FakeFprintDevice : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Device")

public:
    FakeFprintDevice(QStringList enrolled, QList<ScanStatus> scan)
        : m_enrolled(std::move(enrolled)), m_scan(std::move(scan))
    {
    }

    // The calls received so far, as "Method" or "Method argument".
    QStringList calls() const;

public slots:
    QStringList ListEnrolledFingers(const QString& user);
    void Claim(const QString& user);
    void Release();
    void VerifyStart(const QString& finger);
    void VerifyStop();

signals:
    void VerifyStatus(const QString& result, bool done);

private:
    void record(const QString& call);

    const QStringList m_enrolled;
    const QList<ScanStatus> m_scan;
    mutable QMutex m_mutex;
    QStringList m_calls;
};

class FakeFprintManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.reactivated.Fprint.Manager")

public:
    explicit FakeFprintManager(bool hasDevice) : m_hasDevice(hasDevice) {}

    // From now on the default device is named only when releaseHeld() runs.
    void hold() { m_holding = true; }
    // Answers the requests held so far, and the later ones at once; runs on the manager's
    // thread.
    void releaseHeld();

public slots:
    QDBusObjectPath GetDefaultDevice();

private:
    const bool m_hasDevice;
    std::atomic<bool> m_holding = false;
    QList<std::pair<QDBusConnection, QDBusMessage>> m_held;
};

// fprintd on a bus: a manager and, when asked for, one reader with the given enrolled
// fingers whose scans report the given statuses; it answers from a thread of its own.
class FakeFprintd {
public:
    FakeFprintd(QDBusConnection bus, bool hasDevice, QStringList enrolled, QList<ScanStatus> scan);
    ~FakeFprintd();

    bool isRegistered() const { return m_registered; }
    QStringList calls() const { return m_device->calls(); }
    // Holds back the answers to "which is the default reader?" until releaseAnswers().
    void holdAnswers() { m_manager->hold(); }
    void releaseAnswers();

private:
    QDBusConnection m_bus;
    QThread m_thread;
    FakeFprintManager* m_manager;
    FakeFprintDevice* m_device;
    bool m_registered = false;
};

} // namespace ringlore::test
