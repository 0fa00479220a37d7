#pragma once

#include <QFile>
#include <QString>
#include <optional>
#include <sys/stat.h>

namespace ringlore::RegularFile {

// Why a file was not opened.
struct Refusal {
    enum class Kind {
        missing,
        notRegular, // a folder, a named pipe, a device or a socket
        unreadable,
    };

    Kind kind;
    QString reason; // for a log line or a status: "it is not a regular file", or the system's
};

// Opens the file at path (links followed) for reading into `file`, as a file that another
// program may have replaced by anything: only a regular file is opened. What the path names
// is examined first, so that a device or a socket is never opened; the open itself never
// waits, so that a named pipe put there meanwhile cannot hold it up until someone writes it;
// what was opened is examined again. Once open, the file reads as usual (blocking reads).
// `status`, when given, receives what the open file's fstat told. Nothing, or why not.
std::optional<Refusal> open(QFile& file, const QString& path, struct stat* status = nullptr);

} // namespace ringlore::RegularFile
