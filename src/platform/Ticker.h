#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace ringlore {

// A timer behind an interface: the app's are QTimers, and tests hand in one they fire
// themselves instead of waiting.
class Ticker : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<std::unique_ptr<Ticker>()>;

    // A ticker over a precise QTimer of the calling thread.
    static std::unique_ptr<Ticker> make();

    // Fires every interval, or once after it; starting again restarts it.
    virtual void start(std::chrono::milliseconds interval, bool once = false) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void fired();
};

} // namespace ringlore
