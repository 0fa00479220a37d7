#pragma once

#include "platform/UserPresence.h"

#include <QDBusConnection>
#include <chrono>

namespace ringlore {

// User presence through fprintd: available when the default fingerprint reader has a finger
// of the user enrolled; a check is one scan of any enrolled finger. Without fprintd, a reader
// or an enrolled finger, it is not available.
class FprintdPresence : public UserPresence {
public:
    static constexpr std::chrono::seconds defaultScanTimeout{60};

    // fprintd on the system bus.
    FprintdPresence();
    // fprintd on the given bus; a scan that has not ended after scanTimeout counts as failed.
    FprintdPresence(const QDBusConnection& bus, std::chrono::milliseconds scanTimeout);

    QCoro::Task<bool> isAvailable() override;
    bool confirm(std::stop_token stop) override;

private:
    QDBusConnection m_bus;
    std::chrono::milliseconds m_scanTimeout;
};

} // namespace ringlore
