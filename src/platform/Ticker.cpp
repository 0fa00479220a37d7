/*
 * The app's Ticker: a private subclass that owns one precise QTimer and relays its timeout as
 * fired, while make hands it out behind the interface that tests replace.
 */
#include "platform/Ticker.h"

#include <QTimer>

namespace ringlore {

namespace {

class TimerTicker : public Ticker {
public:
    TimerTicker()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Ticker::fired);
    }

    void start(std::chrono::milliseconds interval, bool once) override
    {
        // Set before each start, so a restart can switch between one-shot and repeating.
        m_timer.setSingleShot(once);
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Ticker> Ticker::make()
{
    return std::make_unique<TimerTicker>();
}

} // namespace ringlore
