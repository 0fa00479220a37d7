/*
 * Plain helpers behind the sidebar: the fixed section layout, the badge count per item, the number
 * of recent missed calls, and the footer's text and color. None of them touch widgets. SidebarView
 * reads the footer values from a FooterState on each render.
 */
#include "ui/window/Sidebar.h"

#include "records/StoredDate.h"
#include "ui/call_list/CallFacts.h"
#include "ui/common/SyncStatusText.h"
#include "widgets/Colors.h"

namespace ringlore {

const std::vector<SidebarSection>& sidebarSections()
{
    using enum SidebarItem;
    // Built on the first call as a function-local static, then returned by reference each time.
    static const std::vector<SidebarSection> sections = {
        {QStringLiteral("Calls"), {missed, recents, incoming, outgoing}},
        {QStringLiteral("Contacts"), {people, favorites}},
        {QStringLiteral("Memory"), {notes, followUps, completed}},
        {QStringLiteral("Private"), {privateSpace}},
        {QStringLiteral("Account"), {account, settings}},
    };
    return sections;
}

// Only missed and followUps carry a count; every other item gives 0, which draws no badge.
int SidebarBadges::count(SidebarItem item) const
{
    switch (item) {
    case SidebarItem::missed:
        return recentMissed;
    case SidebarItem::followUps:
        return openFollowUps;
    default:
        return 0;
    }
}

int recentMissedCount(const std::vector<RawCallRow>& calls, const QDateTime& now)
{
    constexpr qint64 weekSeconds = 7 * 24 * 60 * 60;
    // The comparison is strict: a missed call exactly seven days before now is left out, one a
    // second later counts.
    const QDateTime cutoff = now.addSecs(-weekSeconds);
    int count = 0;
    for (const RawCallRow& row : calls) {
        if (isMissed(row) && callTime(row) > cutoff)
            ++count;
    }
    return count;
}

QString statusFooterText(const FooterState& state)
{
    // A store error outranks access and sync state.
    if (state.storeError)
        return QStringLiteral("Could not load iPhone data");
    if (!state.accessOK)
        return QStringLiteral("Call history not readable");
    // The same calm line stands for needsPermission, signedOut and idle; only offline gets its own
    // text here.
    const QString calm = state.loadedAt
                             ? QStringLiteral("Up to date · ") + formatTime(*state.loadedAt)
                             : QStringLiteral("Connected");
    return syncStatusText(state.status, {.needsPermission = calm,
                                         .signedOut = calm,
                                         .idle = calm,
                                         .offline = QStringLiteral("Offline")});
}

QColor statusFooterColor(const FooterState& state)
{
    // A store error shows orange whatever the sync status.
    if (state.storeError)
        return NamedColor::orange();
    switch (state.status.kind()) {
    case SyncStatus::Kind::Syncing:
        return accentBlue();
    case SyncStatus::Kind::Idle:
        // Green only when idle with readable call history; idle without access is orange.
        return state.accessOK ? NamedColor::green() : NamedColor::orange();
    default:
        return NamedColor::orange();
    }
}

} // namespace ringlore
