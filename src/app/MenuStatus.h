#pragma once

#include "sync/SyncStatus.h"

#include <QColor>
#include <QString>

namespace ringlore {

// The tray icon's symbol for a status.
QString statusIconName(const SyncStatus& status);

// The menu's status line: its text and dot color.
QString menuStatusText(const SyncStatus& status);
QColor menuDotColor(const SyncStatus& status);

// "Sync Now" waits only while a cycle runs.
bool menuSyncNowEnabled(const SyncStatus& status);

} // namespace ringlore
