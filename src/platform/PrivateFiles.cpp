/*
 * Creates folders with mode 0700 and narrows files to 0600, reporting a failure as the system's
 * error text.
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace ringlore::PrivateFiles {

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString makeFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath());
    // A path that already exists is not an error here; lstat below checks what it is.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return errorText(errno);
    struct stat info {};
    // lstat does not follow a link, so a link to a folder is refused as ENOTDIR.
    if (::lstat(native.constData(), &info) != 0)
        return errorText(errno);
    if (!S_ISDIR(info.st_mode))
        return errorText(ENOTDIR);
    // chmod runs only when the bits differ, as for an existing folder at 0755.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return errorText(errno);
    return {};
}

bool restrictFile(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace ringlore::PrivateFiles
