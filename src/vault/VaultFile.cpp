#include "vault/VaultFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/Paths.h"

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
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &info) != 0)
        return std::nullopt;
    Contents contents{file.readAll(), versionOf(info)};
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return contents;
}

bool VaultFile::write(const QByteArray& contents, std::optional<Version>& version) const
{
    // The check and the replace happen under the folder's lock, so no other writer comes in
    // between. A writer holding it is about to change the file: this one is refused anyway.
    const FileLock lock(QFileInfo(m_path).path());
    const std::optional<std::optional<Version>> current = currentVersion();
    if (!lock.isHeld() || !current || *current != version)
        return false;
    const bool written = AtomicFile::write(m_path, contents);
    // The file may have been replaced even when its folder could not be flushed.
    version = currentVersion().value_or(std::nullopt);
    return written;
}

void VaultFile::remove(const Version& version) const
{
    const FileLock lock(QFileInfo(m_path).path());
    const std::optional<std::optional<Version>> current = currentVersion();
    if (lock.isHeld() && current && *current == version)
        QFile::remove(m_path);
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
    return AtomicFile::write(m_path + QStringLiteral(".legacy"), contents);
}

} // namespace ringlore
