#pragma once

#include "platform/UserPresence.h"

namespace ringlore::test {

// A presence check whose availability and answer the test sets; it counts the prompts.
class FakeUserPresence : public UserPresence {
public:
    bool available = true;
    bool confirms = true;
    int prompts = 0;

    QCoro::Task<bool> isAvailable() override { co_return available; }
    bool confirm(std::stop_token) override
    {
        if (!available)
            return false;
        ++prompts;
        return confirms;
    }
};

} // namespace ringlore::test
