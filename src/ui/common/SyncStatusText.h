#pragma once

#include "sync/SyncStatus.h"

#include <QString>

namespace ringlore {

// A view's own words for the engine's states that read differently from view to view.
struct SyncStatusWords {
    QString needsPermission;
    QString signedOut;
    QString idle;
    QString offline;
};

// The engine's state as a status line: the view's words, "Syncing…", or an error's own text.
QString syncStatusText(const SyncStatus& status, const SyncStatusWords& words);

} // namespace ringlore
