#pragma once

#include "platform/WakeMonitor.h"

#include <QDBusConnection>

namespace ringlore {

// System wake from logind: PrepareForSleep(false) on the system bus. Without a system bus
// or logind it simply never fires.
class LogindWakeMonitor : public WakeMonitor {
    Q_OBJECT

public:
    explicit LogindWakeMonitor(QDBusConnection bus = QDBusConnection::systemBus(),
                               QObject* parent = nullptr);

private slots:
    void prepareForSleep(bool sleeping);
};

} // namespace ringlore
