#pragma once

#include <QString>
#include <sys/types.h>

namespace ringlore {

// A fresh folder only the user can enter (0700), for private copies and temporary audio
// files, under the runtime directory. An instance holds its folder: the folder is locked
// while the instance lives, so a sweep at start never takes it for the leftover of a crash,
// and it goes, with everything in it, when the instance does.
class PrivateTempDir {
public:
    // Creates "<runtime dir>/<prefix><upper-case UUID>"; throws FileSystemError.
    explicit PrivateTempDir(const QString& prefix);
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    QString path() const { return m_path; }

    // A folder as above that nothing holds: the caller deletes it when done. Returns the
    // empty string on failure.
    static QString create(const QString& prefix);

    // Deletes what a run that ended without cleaning up left under the runtime directory:
    // the folders named prefix followed by anything that are real folders (not links), are
    // the user's own and that no live holder has locked. Returns how many went.
    static int sweep(const QString& prefix);

    // Creates a new file (mode 0600) holding the given bytes. False on failure.
    static bool writePrivateFile(const QString& path, const QByteArray& bytes);

    // The system call a copy writes with; tests hand in a device that takes less than asked.
    using WriteCall = ssize_t (*)(int fd, const void* data, size_t size);

    // Copies source into a new file (mode 0600) at target. Returns the errno value of the
    // failure (EIO when a write took nothing without saying why), or 0 on success.
    static int copyPrivateFile(const QString& source, const QString& target,
                               WriteCall write = nullptr);

private:
    QString m_path;
    int m_lock = -1; // the folder itself, opened and locked
};

} // namespace ringlore
