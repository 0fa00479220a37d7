#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace ringlore {

// The result of work running on the thread pool, taken in on a later turn of the calling
// thread's event loop even when the work is already done: what the caller did meanwhile (a
// lock, say) is always seen before the result is used. Rethrows what the work threw.
template <typename T> QCoro::Task<T> resultLater(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    watcher.setFuture(future); // a finished future still reports through a posted event
    co_await qCoro(&watcher, &QFutureWatcherBase::finished);
    co_return future.takeResult();
}

} // namespace ringlore
