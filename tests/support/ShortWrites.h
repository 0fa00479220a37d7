#pragma once

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <sys/uio.h>
#include <vector>

namespace ringlore::test {

// Makes the writes of every durable write short, as a slow or broken file system's may be,
// for the life of the object: each call writes at most atMost bytes (0: nothing, as a broken
// mount does), and when interrupting, every other call fails with EINTR before writing. A
// write asked for again after one that took nothing fails with ENOSPC, so that a writer that
// keeps asking fails rather than hangs. One at a time.
class ShortWrites {
public:
    explicit ShortWrites(std::size_t atMost, bool interrupting = false)
    {
        s_atMost = atMost;
        s_interrupting = interrupting;
        s_calls = 0;
        s_tookNothing = false;
        m_saved = AtomicFile::setWrite(&limited);
    }
    ~ShortWrites() { AtomicFile::setWrite(m_saved); }
    ShortWrites(const ShortWrites&) = delete;
    ShortWrites& operator=(const ShortWrites&) = delete;

    // The writes asked for so far, interrupted ones included.
    int calls() const { return s_calls; }

private:
    static ssize_t limited(int fd, const iovec* buffers, int count)
    {
        const int call = s_calls++;
        if (s_interrupting && call % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        if (s_tookNothing) {
            errno = ENOSPC;
            return -1;
        }
        std::vector<iovec> taken;
        std::size_t room = s_atMost;
        for (int i = 0; i < count && room > 0; ++i) {
            const std::size_t length = std::min(buffers[i].iov_len, room);
            taken.push_back({buffers[i].iov_base, length});
            room -= length;
        }
        s_tookNothing = taken.empty();
        return s_tookNothing ? 0 : ::writev(fd, taken.data(), int(taken.size()));
    }

    inline static std::size_t s_atMost = 0;
    inline static bool s_interrupting = false;
    inline static int s_calls = 0;
    inline static bool s_tookNothing = false;
    AtomicFile::Write m_saved = nullptr;
};

} // namespace ringlore::test
