#pragma once

#include "calls/RawCallRow.h"
#include "sync/SyncStatus.h"
#include "ui/common/SidebarItem.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace ringlore {

struct SidebarSection {
    QString header;
    std::vector<SidebarItem> items;
};

// The five titled sections, in order.
const std::vector<SidebarSection>& sidebarSections();

// The counts behind the two badges; 0 shows no badge.
struct SidebarBadges {
    int recentMissed = 0;
    int openFollowUps = 0;

    int count(SidebarItem item) const;
    bool operator==(const SidebarBadges&) const = default;
};

// Missed calls among rows whose call time is strictly later than a week before now.
int recentMissedCount(const std::vector<RawCallRow>& calls, const QDateTime& now);

// What the status footer tells, from the store and the engine.
struct FooterState {
    std::optional<QString> storeError;
    bool accessOK = false;
    SyncStatus status = SyncStatus::signedOut();
    std::optional<QDateTime> loadedAt;
};

QString statusFooterText(const FooterState& state);
QColor statusFooterColor(const FooterState& state);

} // namespace ringlore
