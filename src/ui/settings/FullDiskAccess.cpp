/*
 * Answers whether the call history database can be read, and turns the answer into what the
 * settings views show and do. hasAccess() does the blocking open and probe, check() moves it onto
 * a worker thread, and recheck() hands the result to the engine. recheck() keeps a counter shared
 * by every caller, so only the most recent check reaches the engine. The path helpers and
 * openSettings() point the user at the folder where a readable copy of the database belongs.
 */
#include "ui/settings/FullDiskAccess.h"

#include "sync/SyncEngine.h"
#include "widgets/ViewStyle.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace ringlore::FullDiskAccess {

bool hasAccess(const QString& databasePath)
{
    // Any std::exception from open() or probe() counts as no access, not as an error.
    CallHistoryReader reader(databasePath);
    try {
        reader.open();
        return reader.probe();
    } catch (const std::exception&) {
        return false;
    }
}

// The path is taken by value so it stays in the coroutine frame across the suspension.
QCoro::Task<bool> check(QString databasePath)
{
    QFuture<bool> probing = QtConcurrent::run(&hasAccess, databasePath);
    const bool access = co_await probing;
    co_return access;
}

QCoro::Task<void> recheck(SyncEngine& engine)
{
    // Checks overlap when both settings views recheck at once; the newest one speaks last.
    static quint64 latest = 0;
    // Each call takes a new number. Any result whose number is no longer the latest is dropped,
    // whichever check finishes first.
    const quint64 mine = ++latest;
    // Guards against the engine being destroyed while the probe runs on the worker thread.
    const QPointer<SyncEngine> target(&engine);
    const bool access = co_await check();
    if (target && mine == latest)
        target->setAccessOK(access);
}

QString settingsFolder(const QString& databasePath)
{
    QString path = QFileInfo(databasePath).absolutePath();
    // Climbs to the nearest existing folder, stopping at the root. For example, with /a/b existing
    // and /a/b/c missing, "/a/b/c/db" gives "/a/b".
    while (!QFileInfo(path).isDir() && path != QDir::rootPath())
        path = QFileInfo(path).absolutePath();
    return path;
}

QString displayPath(const QString& databasePath)
{
    // The trailing slash keeps a sibling such as "/Users/xy" from matching the home "/Users/x".
    // The home folder itself is not shortened.
    const QString home = QDir::homePath() + QLatin1Char('/');
    const QString path = QDir::cleanPath(QFileInfo(databasePath).absoluteFilePath());
    return path.startsWith(home) ? QStringLiteral("~/") + path.mid(home.size()) : path;
}

QString accessCaption(bool readable, const QString& databasePath)
{
    const QString text =
        readable ? QStringLiteral("Ringlore reads new calls from the call history database at %1.")
                 : QStringLiteral("No readable call history database at %1. Place a copy of your "
                                  "phone's call history database there.");
    return text.arg(displayPath(databasePath));
}

void openSettings(QWidget* parent)
{
    // openUrl() returns false when no handler opens the folder. Only then does the message below
    // appear.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(settingsFolder())))
        return;
    // The path holds the user's folder names.
    const QString path = QDir::toNativeSeparators(CallHistoryReader::defaultPath());
    QMessageBox* message = ViewStyle::plainMessageBox(
        QStringLiteral("Call History Folder"),
        QStringLiteral("No file manager could open the folder."),
        QStringLiteral("Place a readable copy of your phone's call history database at:\n%1")
            .arg(path),
        parent);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // open() does not block, so the box deletes itself when closed instead of being freed here.
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
}

} // namespace ringlore::FullDiskAccess
