#pragma once

#include <QString>
#include <chrono>
#include <stop_token>

namespace ringlore {

// An exclusive lock (flock) on a file or folder, held until the object goes. Two locks on one path
// exclude each other, in one process as across processes. Nothing is created: a missing path is not
// locked.
//
// flock itself favours nobody: a holder that lets go and comes straight back for more may take the
// lock again and again while another polls for it. So a lock that waits marks the path as waited
// for (an open-file-description read lock on its first byte, which no flock excludes) until it
// has the lock, and a lock that may wait lets those already waiting have it first, for a while.
class FileLock {
public:
    // How long to wait while another holds the lock.
    struct Waiting {
        std::chrono::milliseconds bound{0};
        std::stop_token stop; // ends the wait at once, with ECANCELED
    };

    // Locks the file or folder at path; a link is not followed.
    explicit FileLock(const QString& path);
    FileLock(const QString& path, const Waiting& waiting);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    bool isHeld() const { return m_fd >= 0; }
    // Why the lock is not held: EWOULDBLOCK while another holds it, ECANCELED when the wait was
    // stopped, else the error of opening the path. 0 when held.
    int error() const { return m_error; }
    // Whether what is held belongs to this process's user and nobody else may open it (0700
    // for a folder, 0600 for a file); false when nothing is held.
    bool isPrivate() const;

private:
    // Waits, for a while at most (they may wait on a third holder), until nobody else waits for
    // the lock.
    void letWaitersGoFirst(std::chrono::steady_clock::time_point deadline,
                           const std::stop_token& stop) const;
    void fail(int error);

    int m_fd = -1;
    int m_error = 0;
};

} // namespace ringlore
