#pragma once

#include "sync/CallHistoryReader.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace ringlore {
class SyncEngine;
}

namespace ringlore::FullDiskAccess {

// True exactly when the call history database opens (in place or as a private copy),
// has the columns this app reads and "SELECT 1" gives a row. Never throws. Blocking: for a
// worker thread.
bool hasAccess(const QString& databasePath = CallHistoryReader::defaultPath());
// hasAccess() on a worker thread; resumes on the calling thread.
QCoro::Task<bool> check(QString databasePath = CallHistoryReader::defaultPath());

// Checks access and tells the engine, unless a check started later has told it already.
QCoro::Task<void> recheck(SyncEngine& engine);

// Where access is granted on this system: the folder holding the database, or its nearest
// existing parent, which the file manager opens.
QString settingsFolder(const QString& databasePath = CallHistoryReader::defaultPath());

// The database's path as the views show it, "~/" standing for the home folder.
QString displayPath(const QString& databasePath = CallHistoryReader::defaultPath());

// What the access texts say: that the database is read from its path, or what to do so
// that it can be.
QString accessCaption(bool readable,
                      const QString& databasePath = CallHistoryReader::defaultPath());

// The label of the buttons that run openSettings().
inline QString openSettingsLabel()
{
    return QStringLiteral("Open Call History Folder");
}

// Opens settingsFolder() in the file manager. When nothing can open it, a message over
// parent says where the database belongs, its path selectable for copying.
void openSettings(QWidget* parent);

} // namespace ringlore::FullDiskAccess
