#pragma once

#include "platform/Ticker.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace ringlore::vaultui {

// Tells a form when a wait it started has lasted long enough to say why, and then every second,
// since what it waits for may change without a word: the form reads the reason from the store
// each time.
class WaitNotice : public QObject {
    Q_OBJECT

public:
    // How long a wait runs before it says why.
    static constexpr std::chrono::seconds after{3};

    explicit WaitNotice(const Ticker::Factory& timers, QObject* parent = nullptr);

    // A wait begins, not yet long enough.
    void start();
    void stop();
    // The wait runs and has lasted long enough to say why.
    bool due() const { return m_due; }

signals:
    // Due now, and each second after.
    void tick();

private:
    std::unique_ptr<Ticker> m_ticker;
    bool m_due = false;
};

} // namespace ringlore::vaultui
