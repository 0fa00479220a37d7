#pragma once

#include <QString>

namespace ringlore {

// A fresh directory only the user can enter (0700), for private copies and temporary
// audio files. It is not removed automatically: the owner deletes it when done.
class PrivateTempDir {
public:
    // Creates "<runtime dir>/<prefix><upper-case UUID>". Returns the empty string on failure.
    static QString create(const QString& prefix);

    // Creates a new file (mode 0600) holding the given bytes. False on failure.
    static bool writePrivateFile(const QString& path, const QByteArray& bytes);

    // Copies source into a new file (mode 0600) at target. Returns the errno value of the
    // failure, or 0 on success.
    static int copyPrivateFile(const QString& source, const QString& target);
};

} // namespace ringlore
