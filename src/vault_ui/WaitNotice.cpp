#include "vault_ui/WaitNotice.h"

namespace ringlore::vaultui {

namespace {

// How often a wait that says why tells again.
constexpr std::chrono::seconds again{1};

} // namespace

WaitNotice::WaitNotice(const Ticker::Factory& timers, QObject* parent)
    : QObject(parent), m_ticker(timers())
{
    connect(m_ticker.get(), &Ticker::fired, this, [this] {
        if (!m_due) {
            m_due = true;
            m_ticker->start(again);
        }
        emit tick();
    });
}

void WaitNotice::start()
{
    m_due = false;
    m_ticker->start(after);
}

void WaitNotice::stop()
{
    m_due = false;
    m_ticker->stop();
}

} // namespace ringlore::vaultui
