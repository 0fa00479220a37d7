#pragma once

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <functional>

namespace ringlore::test {

// Runs the application's event loop and does act in it: 0 when a quit ended the loop, 1 when
// it did not within the hang guard. The app's quit ends the loop it runs in, never a nested one
// of the test's.
inline int runAndQuit(const std::function<void()>& act)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(std::chrono::seconds(30));
    QTimer::singleShot(0, qApp, act);
    return QApplication::exec();
}

} // namespace ringlore::test
