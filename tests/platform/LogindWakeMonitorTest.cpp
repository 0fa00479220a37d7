#include "platform/LogindWakeMonitor.h"

#include "support/PrivateBus.h"

#include <QDBusMessage>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");

// The signal carries logind's path and interface, so only the sending connection tells the real
// logind from the impostor.
void prepareForSleep(QDBusConnection& bus, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    bus.send(signal);
}

} // namespace

TEST(LogindWakeMonitorTest, WakesWhenLogindSaysSleepIsOver)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon for a private bus";
    QDBusConnection client = bus.connect(QStringLiteral("wake-client"));
    QDBusConnection logind = bus.connect(QStringLiteral("wake-logind"));
    QDBusConnection impostor = bus.connect(QStringLiteral("wake-impostor"));
    ASSERT_TRUE(logind.registerService(kLogind));

    LogindWakeMonitor monitor(client);
    int wakes = 0;
    QObject::connect(&monitor, &WakeMonitor::woke, [&] { ++wakes; });
    // The subscription reaches the bus before anything below is sent.
    PrivateBus::roundTrip(client, kLogind);

    prepareForSleep(impostor, false); // not logind: ignored
    // A round trip after each signal, so each count below is read only after the signal could have
    // arrived.
    PrivateBus::roundTrip(client, impostor.baseService());
    prepareForSleep(logind, true); // going to sleep
    PrivateBus::roundTrip(client, kLogind);
    // Neither the impostor's signal nor the going-to-sleep one counts as a wake.
    EXPECT_EQ(wakes, 0);

    prepareForSleep(logind, false);
    PrivateBus::roundTrip(client, kLogind);
    EXPECT_EQ(wakes, 1);
}
