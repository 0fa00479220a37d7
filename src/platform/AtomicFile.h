#pragma once

#include <QByteArrayView>
#include <QString>

namespace ringlore::AtomicFile {

// Flushes an open file or folder to the disk, as fsync does: 0, or -1 with errno set.
using Sync = int (*)(int fd);

// Replaces the file at path (the file it names, when path is a link) by contents so that, once
// this returns true, the new contents survive a crash or a power cut: a temporary file beside
// it (0600 whatever the umask) is written and flushed, renamed over the file, and the folder
// is flushed. False when a step
// failed, with the reason in error when given: the file then still holds its old contents,
// or, when only the folder could not be flushed, already the new ones. Any thread may call it.
bool write(const QString& path, QByteArrayView contents, QString* error = nullptr);

// Replaces the flush that write uses (tests make it fail); returns the one it replaced.
Sync setSync(Sync sync);

} // namespace ringlore::AtomicFile
