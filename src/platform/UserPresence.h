#pragma once

#include <qcoro/qcorotask.h>
#include <stop_token>

namespace ringlore {

// The check that the person at the computer is its user, before a secret is released
// (the vault's fingerprint unlock).
class UserPresence {
public:
    virtual ~UserPresence() = default;

    // Whether a check can run at all; never asks the user anything, and never waits for the
    // answer on the calling thread.
    virtual QCoro::Task<bool> isAvailable() = 0;

    // Asks the user to prove presence and blocks until they did, failed or gave up, or a stop
    // is requested (from any thread); true only when they proved it and no stop came. False
    // at once when no check is available.
    virtual bool confirm(std::stop_token stop) = 0;
};

} // namespace ringlore
