#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore::BackupFile {

// Larger files are refused unread. A backup carries its clips (about 1 MB each) as Base64
// text: this leaves room for several hundred of them, far beyond any real vault, while a
// file merely named like a backup cannot make the app read gigabytes.
inline constexpr qint64 maxBytes = qint64(1) << 30;

// What reading a picked backup file gave: its text, or why there is none.
struct Contents {
    enum class Failure { unreadable, tooLarge };

    std::optional<QString> text;
    Failure failure = Failure::unreadable; // when there is no text
};

// The file's text, read whole as strict UTF-8 on a worker thread. Only a regular file of at
// most maxBytes is read; anything else (missing, a folder, a named pipe or a device, a read
// error, text that is not UTF-8) is unreadable, and nothing but a regular file is opened.
QCoro::Task<Contents> read(QString path);

} // namespace ringlore::BackupFile
