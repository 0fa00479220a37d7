#pragma once

#include "support/RunTask.h"

#include <optional>

namespace ringlore::test {

// The error of type E that the task ends with; std::nullopt when it succeeds. Any other
// exception propagates.
template <typename E, typename T> std::optional<E> failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace ringlore::test
