#pragma once

#include <QString>

namespace ringlore {

// A fresh directory only the user can enter (0700), for private copies and temporary
// audio files. It is not removed automatically: the owner deletes it when done, and marks it
// in use meanwhile, so that what a crash left behind can be told from what is still used.
class PrivateTempDir {
public:
    // Marks a directory as in use while it lives (a lock held on the directory, which any
    // process sees); sweep leaves such a directory alone. Dropping it does not remove it.
    class InUse {
    public:
        InUse() = default;
        explicit InUse(const QString& path);
        InUse(InUse&& other) noexcept;
        InUse& operator=(InUse&& other) noexcept;
        ~InUse();

    private:
        int m_fd = -1;
    };

    // Creates "<runtime dir>/<prefix><upper-case UUID>". Returns the empty string on failure.
    static QString create(const QString& prefix);

    // Removes what a crash left behind: each directory "<prefix><upper-case UUID>" in the
    // runtime directory that is a directory of the user's own (not a link) and not in use,
    // with the files in it. Anything else there, and anything else in such a directory (which
    // then stays), is left alone.
    static void sweep(const QString& prefix);

    // Creates a new file (mode 0600) holding the given bytes. False on failure.
    static bool writePrivateFile(const QString& path, const QByteArray& bytes);

    // Copies source into a new file (mode 0600) at target. Returns the errno value of the
    // failure, or 0 on success.
    static int copyPrivateFile(const QString& source, const QString& target);
};

} // namespace ringlore
