#pragma once

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "vault/PieceText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

namespace ringlore {

// The vault file on disk, private to the user: its directory 0700, the file 0600, read
// whole and written whole by an atomic replace that is flushed to disk.
//
// Writers lock the folder of the file they write, so that two copies of the program never
// write at once, and write only while that folder is the user's own and private (0700). The
// directory, or the file itself, may be a link to a place of the user's own (another disk, a
// synced folder): the folder locked and checked is the one the file is written in.
class VaultFile {
public:
    // Which file the path named: every write makes a new one, while the one it replaces
    // still exists, so a write by anyone changes the inode or the change time.
    struct Version {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;

        bool operator==(const Version&) const = default;
    };
    struct Contents {
        QByteArray bytes;
        Version version;
    };
    // Why the file could not be taken in.
    enum class Problem {
        missing,
        unreadable,
        notRegular, // a folder, a named pipe, a device or a socket: never read
        tooLarge,   // larger than this computer's memory
        damaged,    // not a vault file: not JSON, or no keyring that can be read
    };
    using Read = std::variant<Contents, Problem>;

    // "Ringlore/vault/vault.json" in the user's data directory.
    static QString defaultPath();

    // Creates the file's directory when missing; a failure shows later, when writing.
    explicit VaultFile(QString path);

    const QString& path() const { return m_path; }
    // The folder the file is written in, its links followed.
    QString folder() const;
    bool exists() const;
    // The whole file and the version read. Only a regular file is opened, and without waiting
    // (another program may have put a named pipe there); one larger than memory is refused
    // unread.
    Read read() const;
    // The version of the file the path names, empty when there is none; nothing when that
    // cannot be told.
    std::optional<std::optional<Version>> currentVersion() const;

    // The lock of the folder the file is written in; its isPrivate() tells whether that folder
    // may hold the vault.
    FileLock lock(const FileLock::Waiting& waiting) const;
    // Replaces the file with the text; call it under the lock. mayReplace is asked just before
    // the new file takes the old one's place (false: refused, the old one stays); `written`
    // receives the version of the file written when it took its place.
    AtomicFile::Outcome replace(const PieceText& text, const std::function<bool()>& mayReplace,
                                std::optional<Version>& written) const;
    // Deletes the file; call it under the lock.
    void remove() const;
    // Keeps the contents of a file in the old format beside the vault, never over an earlier
    // copy: as "vault.json.legacy", or else the first of "vault.json.legacy-2", "-3"… not
    // taken. Call it under the lock.
    bool keepLegacyCopy(const QByteArray& contents) const;
    // Removes what writes of the file and its legacy copies left half done when their program
    // ended in the middle; call it under the lock.
    void removeLeftovers() const;

private:
    // The legacy copies made so far, in order, and the name of the next one; nothing for that
    // when whether a name is taken cannot be told, for the reason in `error` (an errno value).
    struct LegacyCopies {
        QStringList made;
        std::optional<QString> next;
        int error = 0;
    };

    // Where the file is written: the path with its links followed.
    QString target() const;
    LegacyCopies legacyCopies() const;

    QString m_path;
};

} // namespace ringlore
