#include "vault/VaultFile.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace ringlore {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void makePrivateDirectory(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray native = QFile::encodeName(path);
    ::mkdir(native.constData(), 0700);
    ::chmod(native.constData(), 0700);
}

bool writeAtomically(const QString& path, const QByteArray& contents)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(ownerOnly) &&
           file.write(contents) == contents.size() && file.commit();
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

std::optional<QByteArray> VaultFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return contents;
}

bool VaultFile::write(const QByteArray& contents) const
{
    return writeAtomically(m_path, contents);
}

bool VaultFile::keepLegacyCopy(const QByteArray& contents) const
{
    return writeAtomically(m_path + QStringLiteral(".legacy"), contents);
}

} // namespace ringlore
