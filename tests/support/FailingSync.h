#pragma once

#include "platform/AtomicFile.h"

#include <cerrno>
#include <sys/stat.h>

namespace ringlore::test {

// Makes the flushes of every durable write fail with EIO, as a disk failing under a save
// would, for the life of the object: every flush, or only those of folders (the file is then
// already in place).
class FailingSync {
public:
    enum class Failing { everything, foldersOnly };

    explicit FailingSync(Failing failing = Failing::everything)
        : m_saved(AtomicFile::setSync(failing == Failing::everything ? &everything : &folders))
    {
    }
    ~FailingSync() { AtomicFile::setSync(m_saved); }
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;

private:
    static int everything(int)
    {
        errno = EIO;
        return -1;
    }
    static int folders(int fd)
    {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode))
            return ::fsync(fd);
        errno = EIO;
        return -1;
    }

    AtomicFile::Sync m_saved;
};

} // namespace ringlore::test
