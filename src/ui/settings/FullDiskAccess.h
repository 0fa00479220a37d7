#pragma once

#include "sync/CallHistoryReader.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace ringlore::FullDiskAccess {

// True exactly when the call history database opens (in place or as a private copy),
// has the columns this app reads and "SELECT 1" gives a row. Never throws. Blocking: for a
// worker thread.
bool hasAccess(const QString& databasePath = CallHistoryReader::defaultPath());
// hasAccess() on a worker thread; resumes on the calling thread.
QCoro::Task<bool> check(QString databasePath = CallHistoryReader::defaultPath());

// Where access is granted on this system: the folder holding the database, or its nearest
// existing parent, which the file manager opens.
QString settingsFolder(const QString& databasePath = CallHistoryReader::defaultPath());

// Opens settingsFolder() in the file manager. Never fails.
void openSettings();

} // namespace ringlore::FullDiskAccess
