#include "ui/settings/FullDiskAccess.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <sqlite3.h>

namespace ringlore::FullDiskAccess {

bool hasAccess(const QString& databasePath)
{
    CallHistoryReader reader(databasePath);
    try {
        if (!reader.openLive())
            reader.openSnapshot();
        Statement probe = reader.prepare(QStringLiteral("SELECT 1"));
        return sqlite3_step(probe.get()) == SQLITE_ROW;
    } catch (const std::exception&) {
        return false;
    }
}

QCoro::Task<bool> check(QString databasePath)
{
    QFuture<bool> probing = QtConcurrent::run(&hasAccess, databasePath);
    const bool access = co_await probing;
    co_return access;
}

QString settingsFolder(const QString& databasePath)
{
    QString path = QFileInfo(databasePath).absolutePath();
    while (!QFileInfo(path).isDir() && path != QDir::rootPath())
        path = QFileInfo(path).absolutePath();
    return path;
}

void openSettings()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(settingsFolder()));
}

} // namespace ringlore::FullDiskAccess
