#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ringlore::Argon2id {

// A small set of worker threads, started once and kept for the life of the process, that
// run the lanes of one hash at a time. A call that finds the pool busy runs on its own.
class LanePool {
public:
    // The task is run as task(index) for index 0..threads()-1, index 0 on the caller's thread.
    using Task = std::function<void(unsigned index)>;

    class Lease {
    public:
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        unsigned threads() const { return m_threads; }
        // Runs the task on every thread of the lease and returns when all have finished.
        void run(const Task& task);

    private:
        friend class LanePool;
        Lease(LanePool* pool, unsigned threads) : m_pool(pool), m_threads(threads) {}

        LanePool* m_pool; // null when the pool was busy: the caller works alone
        unsigned m_threads;
    };

    static LanePool& shared();

    explicit LanePool(unsigned threads);
    ~LanePool();
    LanePool(const LanePool&) = delete;
    LanePool& operator=(const LanePool&) = delete;

    // Threads a lease can have, the caller's included.
    unsigned capacity() const { return static_cast<unsigned>(m_workers.size()) + 1; }
    // Up to `wanted` threads (at least one), or only the caller's when the pool is in use.
    Lease lease(unsigned wanted);

private:
    void workerLoop(unsigned index);
    void runOnWorkers(unsigned threads, const Task& task);

    std::mutex m_leaseMutex;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const Task* m_task = nullptr;
    unsigned m_taskThreads = 0;
    unsigned m_running = 0;
    unsigned long m_generation = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

// Blocks each arriving thread until `count` threads have arrived, then releases them all;
// usable again at once. Arrival makes the memory writes before it visible after it.
class LaneBarrier {
public:
    explicit LaneBarrier(unsigned count) : m_count(count) {}
    void arriveAndWait();

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    const unsigned m_count;
    unsigned m_arrived = 0;
    unsigned long m_phase = 0;
};

} // namespace ringlore::Argon2id
