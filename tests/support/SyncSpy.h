#pragma once

#include "platform/AtomicFile.h"

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ringlore::test {

// Watches the flushes of every durable write for the life of the object: counts the files
// flushed (one a write), and runs an action once, at the first flush of a file (just before
// the write's rename) or of a folder (just after it), as another program acting at that
// instant would. Any thread; one at a time.
class SyncSpy {
public:
    enum class At { file, folder };

    explicit SyncSpy(At at = At::file, std::function<void()> action = {})
    {
        s_at = at;
        s_action = std::move(action);
        s_files = 0;
        m_saved = AtomicFile::setSync(&spied);
    }
    ~SyncSpy()
    {
        AtomicFile::setSync(m_saved);
        s_action = {};
    }
    SyncSpy(const SyncSpy&) = delete;
    SyncSpy& operator=(const SyncSpy&) = delete;

    // The files flushed so far: the durable writes.
    int writes() const { return s_files; }

private:
    static int spied(int fd)
    {
        struct stat info {};
        const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        if (!folder)
            ++s_files;
        const int synced = ::fsync(fd);
        if ((folder ? At::folder : At::file) == s_at && s_action)
            std::exchange(s_action, {})();
        return synced;
    }

    inline static At s_at = At::file;
    inline static std::function<void()> s_action;
    inline static std::atomic<int> s_files{0};
    AtomicFile::Sync m_saved = nullptr;
};

} // namespace ringlore::test
