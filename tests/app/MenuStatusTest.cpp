/*
 * Checks the pure functions that turn a sync status into the tray menu's icon name, status text,
 * dot colour and Sync Now state, and how MainWindowController finds and shows the main window. The
 * table test runs each listed status through all four functions and labels every failure with that
 * status's menu text.
 */
#include "app/MenuStatus.h"

#include "app/MainWindowController.h"
#include "ui/common/SidebarItem.h"
#include "widgets/Colors.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace ringlore;

TEST(MenuStatus, IconTextDotAndSyncNowPerStatus)
{
    // One row per status. The two error rows show that the text is the error's own message, even
    // when it is empty, while the icon and red dot stay the same. Syncing is the only row with
    // Sync Now disabled.
    struct Case {
        SyncStatus status;
        const char* icon;
        const char* text;
        QColor dot;
        bool syncNow;
    } cases[] = {
        {SyncStatus::error("Upload refused: quota"), "exclamationmark.triangle",
         "Upload refused: quota", NamedColor::red(), true},
        {SyncStatus::error(""), "exclamationmark.triangle", "", NamedColor::red(), true},
        {SyncStatus::needsPermission(), "exclamationmark.triangle", "Call history not readable",
         NamedColor::orange(), true},
        {SyncStatus::signedOut(), "phone", "Signed out", NamedColor::gray(), true},
        {SyncStatus::idle(), "phone.badge.checkmark", "Ready", NamedColor::green(), true},
        {SyncStatus::syncing(), "arrow.triangle.2.circlepath", "Syncing…", NamedColor::green(),
         false},
        {SyncStatus::offline(), "wifi.exclamationmark", "Offline — will retry",
         NamedColor::orange(), true},
    };
    for (const Case& c : cases) {
        const std::string what = menuStatusText(c.status).toStdString();
        EXPECT_EQ(statusIconName(c.status), QString::fromUtf8(c.icon)) << what;
        EXPECT_EQ(menuStatusText(c.status), QString::fromUtf8(c.text)) << what;
        EXPECT_EQ(menuDotColor(c.status), c.dot) << what;
        EXPECT_EQ(menuSyncNowEnabled(c.status), c.syncNow) << what;
    }
}

TEST(MainWindowController, TheMainWindowIsTheFirstWhoseNameBeginsWithMain)
{
    // The name must begin with main. "the-main" contains it but does not begin with it, so the
    // first list has no match. In the second list, main-2 comes before main and wins, so list
    // order decides.
    QWidget unnamed, settings, notMain, mainTwo, main;
    settings.setObjectName("settings");
    notMain.setObjectName("the-main");
    mainTwo.setObjectName("main-2");
    main.setObjectName("main");
    EXPECT_EQ(MainWindowController::findMainWindow({&unnamed, &settings, &notMain}), nullptr);
    EXPECT_EQ(MainWindowController::findMainWindow({&unnamed, &mainTwo, &main}), &mainTwo);
}

TEST(MainWindowController, ShowRestoresAMinimisedWindowAndOpensWhenThereIsNone)
{
    int opened = 0;
    MainWindowController controller;
    controller.open = [&opened] { ++opened; };
    // With no widget named main yet, showIfHidden falls back to the open callback, which counts to
    // 1.
    controller.showIfHidden();
    EXPECT_EQ(opened, 1);

    QWidget window;
    window.setObjectName("main");
    window.showMinimized();
    // Once a minimised main window exists, the same call restores it instead of opening, so the
    // count stays at 1.
    controller.showIfHidden();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_EQ(opened, 1);
}
