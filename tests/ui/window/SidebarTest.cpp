/*
 * Checks the sidebar's pure helpers against tables of cases. The sections must list every item
 * once and in order. The missed-call badge counts unanswered incoming calls from the week before a
 * fixed clock, and only two items carry counts. The status footer picks its text and color from
 * store error, access, sync status and load time. Each failure is tagged with its case's name, so
 * one run reports every mismatch.
 */
#include "ui/window/Sidebar.h"

#include "records/StoredDate.h"
#include "support/CallRows.h"
#include "widgets/Colors.h"

#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// A fixed instant passed to recentMissedCount keeps the week-boundary cases exact and independent
// of the wall clock.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

} // namespace

TEST(SidebarItem, SectionsHoldEveryItemOnceInOrder)
{
    // Flattening the sections and comparing the result with allSidebarItems checks order and
    // catches any missing or repeated item at once.
    std::vector<SidebarItem> listed;
    QStringList headers;
    for (const SidebarSection& section : sidebarSections()) {
        headers << section.header;
        listed.insert(listed.end(), section.items.begin(), section.items.end());
    }
    EXPECT_EQ(headers, QStringList({"Calls", "Contacts", "Memory", "Private", "Account"}));
    EXPECT_EQ(listed, std::vector(allSidebarItems.begin(), allSidebarItems.end()));
    // Titles are not always the enum name: account is shown as Profile.
    EXPECT_EQ(title(SidebarItem::account), "Profile");
    EXPECT_EQ(title(SidebarItem::missed), "Missed Calls");
}

TEST(SidebarBadges, MissedCountUsesARollingWeekAndTheViewsMissedRule)
{
    // Seconds in seven days (7 × 86400). A call exactly this old is left out, while one a second
    // younger counts.
    const qint64 week = 604800;
    struct Case {
        const char* what;
        RawCallRow row;
        int counted;
    } cases[] = {
        {"exactly a week old", CallRowBuilder().at(kNow.addSecs(-week)), 0},
        {"a second younger", CallRowBuilder().at(kNow.addSecs(-week + 1)), 1},
        {"in the future", CallRowBuilder().at(kNow.addSecs(3600)), 1},
        {"originated 2, unanswered", CallRowBuilder().originated(2).at(kNow), 1},
        {"outgoing, unanswered", CallRowBuilder().originated(1).at(kNow), 0},
        {"answered 2", CallRowBuilder().answered(2).at(kNow), 0},
    };
    // Each row is counted alone, so every case expects 0 or 1. Future calls count, and originated
    // 2 unanswered counts while originated 1 does not.
    for (const Case& c : cases)
        EXPECT_EQ(recentMissedCount({c.row}, kNow), c.counted) << c.what;
}

TEST(SidebarBadges, OnlyMissedAndFollowUpsCarryCounts)
{
    // Initialised as missed count, then follow-ups count, matching the 3 and 2 expected below.
    const SidebarBadges badges{3, 2};
    for (SidebarItem item : allSidebarItems) {
        const int expected = item == SidebarItem::missed      ? 3
                             : item == SidebarItem::followUps ? 2
                                                              : 0;
        EXPECT_EQ(badges.count(item), expected) << rawValue(item).toStdString();
    }
}

TEST(StatusFooter, TextAndColorFollowStoreAccessAndStatus)
{
    // The expected text is built with the same formatTime, so the test does not hang on the
    // display format.
    const QDateTime loaded(QDate(2026, 3, 10), QTime(14, 5), Qt::LocalTime);
    const QString upToDate = QStringLiteral("Up to date · ") + formatTime(loaded);
    const auto error = SyncStatus::error(QStringLiteral("Upload refused: nope"));
    struct Case {
        const char* what;
        // Fields are the store error, whether call history is readable, the sync status and the
        // last load time.
        FooterState state;
        QString text;
        QColor color;
    } cases[] = {
        {"store error while syncing",
         {QStringLiteral("boom"), true, SyncStatus::syncing(), std::nullopt},
         "Could not load iPhone data",
         NamedColor::orange()},
        {"no access while idle",
         {std::nullopt, false, SyncStatus::idle(), std::nullopt},
         "Call history not readable",
         NamedColor::orange()},
        {"no access while syncing",
         {std::nullopt, false, SyncStatus::syncing(), std::nullopt},
         "Call history not readable",
         accentBlue()},
        {"idle, never loaded",
         {std::nullopt, true, SyncStatus::idle(), std::nullopt},
         "Connected",
         NamedColor::green()},
        {"idle, loaded",
         {std::nullopt, true, SyncStatus::idle(), loaded},
         upToDate,
         NamedColor::green()},
        {"signed out, loaded",
         {std::nullopt, true, SyncStatus::signedOut(), loaded},
         upToDate,
         NamedColor::orange()},
        {"needs permission",
         {std::nullopt, true, SyncStatus::needsPermission(), std::nullopt},
         "Connected",
         NamedColor::orange()},
        {"syncing",
         {std::nullopt, true, SyncStatus::syncing(), std::nullopt},
         "Syncing…",
         accentBlue()},
        {"offline",
         {std::nullopt, true, SyncStatus::offline(), std::nullopt},
         "Offline",
         NamedColor::orange()},
        {"engine error",
         {std::nullopt, true, error, std::nullopt},
         "Upload refused: nope",
         NamedColor::orange()},
    };
    // The cases fix a precedence: a store error wins over everything, then missing access, then
    // the status. Text and color are chosen apart, so no access is orange while idle but blue
    // while syncing, and signed out keeps the up-to-date text but turns orange.
    for (const Case& c : cases) {
        EXPECT_EQ(statusFooterText(c.state), c.text) << c.what;
        EXPECT_EQ(statusFooterColor(c.state), c.color) << c.what;
    }
}
