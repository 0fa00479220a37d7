#pragma once

#include <QLoggingCategory>
#include <exception>
#include <qcoro/qcorotask.h>
#include <utility>

namespace ringlore {

namespace detail {

template <typename T>
QCoro::Task<void> awaitLoggingFailure(QCoro::Task<T> task,
                                      QMessageLogger::CategoryFunction category)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qCWarning(category, "A task left to run on failed: %s", e.what());
    } catch (...) {
        qCWarning(category, "A task left to run on failed with an unknown exception");
    }
}

} // namespace detail

// Lets a task run to its end with nobody awaiting it. An exception it ends with is logged at
// warning in the given category (that of the library letting it run on) instead of being
// lost with the task.
template <typename T>
void runDetached(QCoro::Task<T> task, QMessageLogger::CategoryFunction category)
{
    // Dropped while it runs, the runner frees itself when it ends.
    static_cast<void>(detail::awaitLoggingFailure(std::move(task), category));
}

} // namespace ringlore
