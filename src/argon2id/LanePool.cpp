/*
 * Holds a fixed set of worker threads that run one lane task at a time. The calling thread always
 * runs index 0, and workers 1 to threads-1 run the others. A task is published under m_mutex with
 * a generation number, and the caller waits until every participating worker has finished. Only
 * one lease can use the workers at a time: a caller that cannot get m_leaseMutex runs
 * single-threaded instead. LaneBarrier lets a task's threads meet between steps.
 */
#include "argon2id/LanePool.h"

#include <algorithm>

namespace ringlore::Argon2id {

namespace {

// Enough for the four lanes of the vault's key derivations.
constexpr unsigned maxThreads = 4;

} // namespace

LanePool& LanePool::shared()
{
    // hardware_concurrency may return 0; the clamp then yields 1, which means the pool has no
    // workers.
    static LanePool pool(std::clamp(std::thread::hardware_concurrency(), 1u, maxThreads));
    return pool;
}

LanePool::LanePool(unsigned threads)
{
    // Index 0 is the thread that calls run, so only threads - 1 workers are created.
    for (unsigned index = 1; index < threads; ++index)
        m_workers.emplace_back([this, index] { workerLoop(index); });
}

LanePool::~LanePool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

LanePool::Lease LanePool::lease(unsigned wanted)
{
    const unsigned threads = std::clamp(wanted, 1u, capacity());
    // A lease with no pool runs only task(0), so a task must cope with running single-threaded.
    if (threads == 1 || !m_leaseMutex.try_lock())
        return Lease(nullptr, 1);
    return Lease(this, threads);
}

LanePool::Lease::~Lease()
{
    if (m_pool)
        m_pool->m_leaseMutex.unlock();
}

void LanePool::Lease::run(const Task& task)
{
    if (m_pool)
        m_pool->runOnWorkers(m_threads, task);
    else
        task(0);
}

void LanePool::runOnWorkers(unsigned threads, const Task& task)
{
    {
        std::lock_guard lock(m_mutex);
        m_task = &task;
        m_taskThreads = threads;
        // Counts only the workers; the caller's own share, index 0, is not tracked here.
        m_running = threads - 1;
        ++m_generation;
    }
    m_wake.notify_all();
    task(0);
    std::unique_lock lock(m_mutex);
    // The task must stay alive until this wait returns, because workers hold a pointer to it.
    m_done.wait(lock, [this] { return m_running == 0; });
    m_task = nullptr;
}

void LanePool::workerLoop(unsigned index)
{
    unsigned long seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        // Workers beyond this task's thread count still record the generation, so they skip it
        // exactly once.
        if (index >= m_taskThreads)
            continue;
        const Task* task = m_task;
        // The mutex is released while the task runs, so workers can run in parallel.
        lock.unlock();
        (*task)(index);
        lock.lock();
        if (--m_running == 0)
            m_done.notify_one();
    }
}

void LaneBarrier::arriveAndWait()
{
    std::unique_lock lock(m_mutex);
    const unsigned long phase = m_phase;
    // The last thread to arrive resets the count and advances the phase. Waiters check the phase
    // they saw, which ignores spurious wakeups and lets the barrier be reused.
    if (++m_arrived == m_count) {
        m_arrived = 0;
        ++m_phase;
        lock.unlock();
        m_released.notify_all();
        return;
    }
    m_released.wait(lock, [&] { return m_phase != phase; });
}

} // namespace ringlore::Argon2id
