/*
 * Checks that every sidebar item survives a trip to its raw string and back, and that parsing only
 * accepts exact spellings; also checks that the accent color is the app's blue, which the recents
 * and account tints both use.
 */
#include "ui/common/SidebarItem.h"

#include "widgets/Colors.h"

#include <gtest/gtest.h>

using namespace ringlore;

TEST(SidebarItem, RawValuesRoundTripAndAreExact)
{
    for (SidebarItem item : allSidebarItems)
        EXPECT_EQ(sidebarItemFromRawValue(rawValue(item)), item);
    EXPECT_EQ(sidebarItemFromRawValue(QStringLiteral("followUps")), SidebarItem::followUps);
    // Wrong case, leading or trailing spaces, the empty string and unknown names all parse to no
    // item.
    for (const char* raw : {"Missed", "FOLLOWUPS", " followUps", "followUps ", ""})
        EXPECT_EQ(sidebarItemFromRawValue(QString::fromLatin1(raw)), std::nullopt) << raw;
}

TEST(SidebarItem, AccentBlueIsTheAppColor)
{
    EXPECT_EQ(accentBlue(), QColor(8, 102, 255));
    EXPECT_EQ(tint(SidebarItem::recents), accentBlue());
    EXPECT_EQ(tint(SidebarItem::account), accentBlue());
}
