#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore::BackupFile {

// Larger files are refused unread. A backup carries its clips (about 1 MB each) as Base64
// text: this leaves room for several hundred of them, far beyond any real vault, while a
// file merely named like a backup cannot make the app read gigabytes. An import holds at most
// about three times the file's size at once (the file, its payload, the sealed records and
// their items, each let go once the next has taken it), so the largest file needs about 3 GB.
inline constexpr qint64 maxBytes = qint64(1) << 30;

// What reading a picked backup file gave: its bytes, or why there are none.
struct Contents {
    enum class Failure {
        unreadable,
        notRegular, // a folder, a named pipe, a device or a socket
        tooLarge,
    };

    std::optional<QByteArray> bytes;
    Failure failure = Failure::unreadable; // when there are no bytes
};

// The file's bytes, read whole on a worker thread; whether they are a backup (strict UTF-8
// JSON included) is for the import to find. Only a regular file of at most maxBytes is read,
// and nothing but a regular file is opened: a folder, a named pipe, a device or a socket is
// notRegular, anything else that cannot be read (missing, a read error) unreadable.
QCoro::Task<Contents> read(QString path);

} // namespace ringlore::BackupFile
