/*
 * Listens for logind's PrepareForSleep signal on the given bus and turns its false form, sent on
 * resume, into woke().
 */
#include "platform/LogindWakeMonitor.h"

namespace ringlore {

LogindWakeMonitor::LogindWakeMonitor(QDBusConnection bus, QObject* parent) : WakeMonitor(parent)
{
    bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                this, SLOT(prepareForSleep(bool)));
}

void LogindWakeMonitor::prepareForSleep(bool sleeping)
{
    // True arrives before sleeping and is ignored.
    if (!sleeping)
        emit woke();
}

} // namespace ringlore
