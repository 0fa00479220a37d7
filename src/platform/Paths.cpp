/*
 * Resolves the per-user folders from the XDG variables, falling back to places under the home
 * directory, or to the system temporary directory.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace ringlore::Paths {

namespace {

// The absolute path in the variable, else home() followed by fallback.
QString xdgFolder(const char* variable, const QString& fallback)
{
    const QString xdg = qEnvironmentVariable(variable);
    // A relative value is ignored: XDG_DATA_HOME="data" gives home() + "/.local/share".
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return home() + fallback;
}

} // namespace

QString home()
{
    return QDir::homePath();
}

QString dataHome()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString cacheHome()
{
    return xdgFolder("XDG_CACHE_HOME", QStringLiteral("/.cache"));
}

QString userRuntimeDir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info {};
    // Any access bit for group or others rejects it: mode 0700 passes, 0750 does not, since 0750 &
    // 077 is 050.
    if (xdg.isEmpty() || ::stat(QFile::encodeName(xdg).constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return {};
    return xdg;
}

QString runtimeDir()
{
    const QString user = userRuntimeDir();
    return user.isEmpty() ? QDir::tempPath() : user;
}

} // namespace ringlore::Paths
