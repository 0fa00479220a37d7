#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ringlore {

// The vault file on disk, private to the user: its directory 0700, the file 0600, read
// whole and written whole by an atomic replace.
class VaultFile {
public:
    // "Ringlore/vault/vault.json" in the user's data directory.
    static QString defaultPath();

    // Creates the file's directory when missing; a failure shows later, when writing.
    explicit VaultFile(QString path);

    const QString& path() const { return m_path; }
    bool exists() const;
    // The whole file; nothing when it is missing or cannot be read.
    std::optional<QByteArray> read() const;
    // Replaces the file with the contents; false when it could not.
    bool write(const QByteArray& contents) const;
    // Keeps the contents of a file in the old format beside the vault, as "vault.json.legacy".
    bool keepLegacyCopy(const QByteArray& contents) const;

private:
    QString m_path;
};

} // namespace ringlore
