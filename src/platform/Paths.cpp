#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace ringlore::Paths {

QString home()
{
    return QDir::homePath();
}

QString dataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return home() + QStringLiteral("/.local/share");
}

QString runtimeDir()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir())
        return xdg;
    return QDir::tempPath();
}

} // namespace ringlore::Paths
