/*
 * Maps a sync status to what the tray shows for it: an icon symbol name, the menu's status text
 * and dot color, and whether Sync Now may be pressed, each chosen by a switch over the status
 * kind.
 */
#include "app/MenuStatus.h"

#include "ui/common/SyncStatusText.h"
#include "widgets/Colors.h"

namespace ringlore {

QString statusIconName(const SyncStatus& status)
{
    switch (status.kind()) {
    case SyncStatus::Kind::Error:
    case SyncStatus::Kind::NeedsPermission:
        return QStringLiteral("exclamationmark.triangle");
    case SyncStatus::Kind::SignedOut:
        return QStringLiteral("phone");
    case SyncStatus::Kind::Idle:
        return QStringLiteral("phone.badge.checkmark");
    case SyncStatus::Kind::Syncing:
        return QStringLiteral("arrow.triangle.2.circlepath");
    case SyncStatus::Kind::Offline:
        return QStringLiteral("wifi.exclamationmark");
    }
    // Reached only if the kind holds a value that none of the cases names.
    return {};
}

QString menuStatusText(const SyncStatus& status)
{
    // Passes the menu's own wording for the permission, signed-out, idle and offline kinds; how
    // the other kinds read is left to syncStatusText.
    return syncStatusText(status, {.needsPermission = QStringLiteral("Call history not readable"),
                                   .signedOut = QStringLiteral("Signed out"),
                                   .idle = QStringLiteral("Ready"),
                                   .offline = QStringLiteral("Offline — will retry")});
}

QColor menuDotColor(const SyncStatus& status)
{
    switch (status.kind()) {
    case SyncStatus::Kind::NeedsPermission:
    case SyncStatus::Kind::Offline:
        return NamedColor::orange();
    case SyncStatus::Kind::SignedOut:
        return NamedColor::gray();
    case SyncStatus::Kind::Idle:
    case SyncStatus::Kind::Syncing:
        return NamedColor::green();
    case SyncStatus::Kind::Error:
        return NamedColor::red();
    }
    return {};
}

// Every kind but Syncing enables the button, Error and Offline included, so a failed or offline
// cycle can be retried by hand.
bool menuSyncNowEnabled(const SyncStatus& status)
{
    return status.kind() != SyncStatus::Kind::Syncing;
}

} // namespace ringlore
