#include "vault/VaultFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"
#include "vault/VaultLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace ringlore {

namespace {

void makePrivateDirectory(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    ::chmod(native.constData(), 0700);
}

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

VaultFile::Version versionOf(const struct stat& info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

} // namespace

QString VaultFile::defaultPath()
{
    return Paths::dataHome() + QStringLiteral("/Ringlore/vault/vault.json");
}

VaultFile::VaultFile(QString path) : m_path(std::move(path))
{
    makePrivateDirectory(QFileInfo(m_path).path());
}

bool VaultFile::exists() const
{
    return QFileInfo::exists(m_path);
}

std::optional<VaultFile::Contents> VaultFile::read() const
{
    QFile file(m_path);
    struct stat info {};
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &info) != 0) {
        qCWarning(lcVault, "The vault file %s could not be opened: %s", qUtf8Printable(m_path),
                  qUtf8Printable(file.errorString()));
        return std::nullopt;
    }
    Contents contents{file.readAll(), versionOf(info)};
    if (file.error() != QFileDevice::NoError) {
        qCWarning(lcVault, "The vault file %s could not be read: %s", qUtf8Printable(m_path),
                  qUtf8Printable(file.errorString()));
        return std::nullopt;
    }
    return contents;
}

VaultFile::Outcome VaultFile::write(const PieceText& text, std::optional<Version>& version) const
{
    // The check and the replace happen under the folder's lock, so no other writer comes in
    // between. A writer holding it is about to change the file: this one is refused too.
    const FileLock lock(folder());
    if (!lock.isHeld()) {
        qCWarning(lcVault, "The vault file %s was not saved: its folder could not be locked: %s",
                  qUtf8Printable(m_path), qUtf8Printable(qt_error_string(lock.error())));
        return lock.error() == EWOULDBLOCK ? Outcome::changedElsewhere : Outcome::failed;
    }
    if (!lock.isPrivate()) {
        qCWarning(lcVault,
                  "The vault file %s was not saved: its folder is not the user's own "
                  "or others may open it",
                  qUtf8Printable(m_path));
        return Outcome::failed;
    }
    const std::optional<std::optional<Version>> current = currentVersion();
    if (!current) {
        qCWarning(lcVault, "The vault file %s was not saved: it could not be examined: %s",
                  qUtf8Printable(m_path), qUtf8Printable(qt_error_string(errno)));
        return Outcome::failed;
    }
    if (*current != version) {
        qCWarning(lcVault,
                  "The vault file %s was not saved: it changed on disk since this program read "
                  "it (another copy of the program wrote it?)",
                  qUtf8Printable(m_path));
        return Outcome::changedElsewhere;
    }
    QString failure;
    const std::vector<QByteArrayView> pieces = text.pieces();
    const AtomicFile::Outcome outcome = AtomicFile::replace(m_path, pieces, &failure);
    if (outcome == AtomicFile::Outcome::unconfirmed)
        qCWarning(lcVault, "The vault file %s was replaced, but the disk did not confirm it: %s",
                  qUtf8Printable(m_path), qUtf8Printable(failure));
    else if (outcome == AtomicFile::Outcome::failed)
        qCWarning(lcVault, "The vault file %s was not saved: %s", qUtf8Printable(m_path),
                  qUtf8Printable(failure));
    // The file may have been replaced even when its folder could not be flushed.
    version = currentVersion().value_or(std::nullopt);
    switch (outcome) {
    case AtomicFile::Outcome::written:
        return Outcome::written;
    case AtomicFile::Outcome::unconfirmed:
        return Outcome::unconfirmed;
    case AtomicFile::Outcome::failed:
        break;
    }
    return Outcome::failed;
}

void VaultFile::remove(const Version& version) const
{
    const FileLock lock(folder());
    const std::optional<std::optional<Version>> current = currentVersion();
    if (lock.isHeld() && current && *current == version)
        QFile::remove(m_path);
}

QString VaultFile::folder() const
{
    // A missing folder resolves to nothing, which cannot be locked.
    return QFileInfo(QFileInfo(m_path).path()).canonicalFilePath();
}

std::optional<std::optional<VaultFile::Version>> VaultFile::currentVersion() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) == 0)
        return versionOf(info);
    if (errno == ENOENT)
        return std::optional<Version>();
    return std::nullopt;
}

bool VaultFile::keepLegacyCopy(const QByteArray& contents) const
{
    const QString path = m_path + QStringLiteral(".legacy");
    QString failure;
    if (AtomicFile::write(path, contents, &failure))
        return true;
    qCWarning(lcVault, "The copy of the old-format vault file %s was not written: %s",
              qUtf8Printable(path), qUtf8Printable(failure));
    return false;
}

} // namespace ringlore
