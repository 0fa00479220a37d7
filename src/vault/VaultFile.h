#pragma once

#include "vault/PieceText.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace ringlore {

// The vault file on disk, private to the user: its directory 0700, the file 0600, read
// whole and written whole by an atomic replace that is flushed to disk.
//
// Two processes may hold the same vault. Each write names the file its writer last read or
// wrote, and is refused when the path names another one by now, so that a writer never
// overwrites what another wrote since it read.
//
// The directory may be a link to a folder of the user's own (another disk, a synced folder);
// the file is written only while the folder it leads to is the user's own and private (0700).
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
    enum class Outcome {
        written,          // the new contents are on the disk
        unconfirmed,      // in place, but the disk did not confirm it: a power cut may undo it
        changedElsewhere, // refused: another writer changed the file since it was read
        failed,           // not written: the file holds what it held
    };
    // Whether the file holds what was written, confirmed or not.
    static bool holdsWrite(Outcome outcome)
    {
        return outcome == Outcome::written || outcome == Outcome::unconfirmed;
    }

    // "Ringlore/vault/vault.json" in the user's data directory.
    static QString defaultPath();

    // Creates the file's directory when missing; a failure shows later, when writing.
    explicit VaultFile(QString path);

    const QString& path() const { return m_path; }
    bool exists() const;
    // The whole file and the version read; nothing when it is missing or cannot be read.
    std::optional<Contents> read() const;
    // Replaces the file with the text while the path still names the file of `version` (no
    // file when empty), then sets `version` to the file the path names.
    Outcome write(const PieceText& text, std::optional<Version>& version) const;
    // Deletes the file while the path still names the file of `version`.
    void remove(const Version& version) const;
    // Keeps the contents of a file in the old format beside the vault, as "vault.json.legacy".
    bool keepLegacyCopy(const QByteArray& contents) const;

private:
    // The folder the file lies in, links followed.
    QString folder() const;
    // The version of the file the path names, empty when there is none; nothing when that
    // cannot be told.
    std::optional<std::optional<Version>> currentVersion() const;

    QString m_path;
};

} // namespace ringlore
