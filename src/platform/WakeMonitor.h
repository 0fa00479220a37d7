#pragma once

#include <QObject>

namespace ringlore {

// Tells when the system has woken from sleep. This base never fires on its own, which
// makes it the stand-in for tests: they emit woke() themselves.
class WakeMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void woke();
};

} // namespace ringlore
