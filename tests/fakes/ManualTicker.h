#pragma once

#include "platform/Ticker.h"

#include <chrono>
#include <memory>
#include <vector>

namespace ringlore::test {

// A ticker that fires only when the test says so, and remembers how it was started.
class ManualTicker : public Ticker {
public:
    void start(std::chrono::milliseconds interval, bool once) override
    {
        m_interval = interval;
        m_once = once;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    std::chrono::milliseconds interval() const { return m_interval; }
    bool once() const { return m_once; }

    // Fires as the timer would: a single-shot ticker stops first.
    void fire()
    {
        if (m_once)
            m_active = false;
        emit fired();
    }

private:
    std::chrono::milliseconds m_interval{0};
    bool m_once = false;
    bool m_active = false;
};

} // namespace ringlore::test
