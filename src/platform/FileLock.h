#pragma once

#include <QString>
#include <chrono>

namespace ringlore {

// An exclusive lock (flock) on a file or folder, held until the object goes. Two locks on one path
// exclude each other, in one process as across processes. Nothing is created: a missing path is not
// locked.
class FileLock {
public:
    // Locks the file or folder at path; a link is not followed.
    explicit FileLock(const QString& path);
    // The same, waiting up to `wait` while another holds the lock.
    FileLock(const QString& path, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return m_fd >= 0; }
    // Why the lock is not held: EWOULDBLOCK while another holds it, else the error of opening
    // the path. 0 when held.
    int error() const { return m_error; }
    // Whether what is held belongs to this process's user and nobody else may open it (0700
    // for a folder, 0600 for a file); false when nothing is held.
    bool isPrivate() const;

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace ringlore
