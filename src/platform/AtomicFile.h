#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <span>
#include <sys/stat.h>
#include <sys/uio.h>

namespace ringlore::AtomicFile {

// Flushes an open file or folder to the disk, as fsync does: 0, or -1 with errno set.
using Sync = int (*)(int fd);
// Writes the buffers to an open file in order, as writev does: the bytes written (possibly
// fewer than given), or -1 with errno set.
using Write = ssize_t (*)(int fd, const iovec* buffers, int count);

// How far a replace got.
enum class Outcome {
    written,     // the new contents are in place and on the disk
    unconfirmed, // in place, but the folder was not flushed: a power cut may bring the old back
    failed,      // not in place: the file still holds its old contents
    refused,     // not in place: the file changed while the new contents were written
};

// For a writer that tells the file it wrote from one another program put in place.
struct Ownership {
    // Asked just before the new contents take the file's place; false leaves the file as it
    // is, and the replace ends refused.
    std::function<bool()> mayReplace;
    // Receives the new file's status, taken through its own descriptor after it took the
    // file's place: it is the file written, even when another program replaced it since.
    struct stat* written = nullptr;
};

// Replaces the file at path (the file it names, when path is a link) by the pieces, one after
// another, so that once this returns written the new contents survive a crash or a power cut:
// a temporary file beside it (0600 whatever the umask) is written and flushed, renamed over the
// file, and the folder is flushed. The reason for any other outcome goes to error when given.
// The pieces are written where they stand, never gathered into one buffer. Any thread may call
// it. Should a write or a check throw, the temporary file is removed before the exception
// goes on.
Outcome replace(const QString& path, std::span<const QByteArrayView> pieces,
                QString* error = nullptr, const Ownership& ownership = {});
// The same for contents in one piece; true only when written.
bool write(const QString& path, QByteArrayView contents, QString* error = nullptr);

// Removes the temporary files that replaces of path left behind when their program ended
// in the middle (a crash, a power cut); call it only while nobody else may be replacing it.
// Only the user's own files named exactly as replace names them go: ".<name>.ringlore-", six
// ASCII letters or digits and ".tmp", in the same case. The number removed.
int removeLeftovers(const QString& path);

// Replaces the flush that replace uses (tests make it fail); returns the one it replaced.
Sync setSync(Sync sync);
// Replaces the write that replace uses (tests make it short, fail or throw); returns the one
// it replaced.
Write setWrite(Write write);

} // namespace ringlore::AtomicFile
