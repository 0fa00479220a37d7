#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace ringlore::test {

// Ends the test program with a message when it is still alive after a generous bound: code
// that waits for ever (an open of a named pipe nobody writes) then fails the run instead of
// hanging it, whatever thread it blocks. Code that returns never meets the bound.
class HangGuard {
public:
    explicit HangGuard(std::string what, std::chrono::seconds bound = std::chrono::seconds(60))
        : m_watch([this, what = std::move(what), bound] {
              std::unique_lock lock(m_mutex);
              if (m_ended.wait_for(lock, bound, [this] { return m_done; }))
                  return;
              std::fprintf(stderr, "%s has not returned after %lld seconds: it blocks\n",
                           what.c_str(), static_cast<long long>(bound.count()));
              std::fflush(stderr);
              std::abort();
          })
    {
    }
    ~HangGuard()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_watch.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch; // last: it starts once the rest is made
};

} // namespace ringlore::test
