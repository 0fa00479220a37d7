/*
 * Maps each sync engine state to its status line: four states take the view's words, syncing has a
 * fixed text, and an error shows its own message.
 */
#include "ui/common/SyncStatusText.h"

namespace ringlore {

QString syncStatusText(const SyncStatus& status, const SyncStatusWords& words)
{
    switch (status.kind()) {
    case SyncStatus::Kind::NeedsPermission:
        return words.needsPermission;
    case SyncStatus::Kind::SignedOut:
        return words.signedOut;
    case SyncStatus::Kind::Idle:
        return words.idle;
    case SyncStatus::Kind::Syncing:
        return QStringLiteral("Syncing…");
    case SyncStatus::Kind::Offline:
        return words.offline;
    case SyncStatus::Kind::Error:
        return status.errorText();
    }
    return {};
}

} // namespace ringlore
