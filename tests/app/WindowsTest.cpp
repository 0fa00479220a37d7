#include "app/RingloreApp.h"
#include "support/FocusChain.h"
#include "ui/common/WindowModel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

std::unique_ptr<RingloreApp> makeApp(SyncEngineHarness& h)
{
    return std::make_unique<RingloreApp>(h.environment(), std::make_shared<SystemSignInProviders>(),
                                         PaneFactory());
}

QShortcut* shortcut(QWidget* window, const QKeySequence& keys)
{
    for (QShortcut* candidate : window->findChildren<QShortcut*>()) {
        if (candidate->key() == keys)
            return candidate;
    }
    return nullptr;
}

void press(QKeyCombination keys)
{
    QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
}

} // namespace

// The desktop adds the application's name to each title: the titles do not carry it twice.
TEST(AppWindows, TitlesAndAMainWindowThatFitsTheScreen)
{
    SyncEngineHarness h;
    const auto app = makeApp(h);
    EXPECT_EQ(app->mainWindow().windowTitle(), "Ringlore");
    EXPECT_EQ(app->settingsWindow().windowTitle(), "Settings");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(area.width(), 1040); // narrower than the window would like
    EXPECT_TRUE(area.contains(app->mainWindow().geometry()));
    EXPECT_TRUE(area.contains(app->settingsWindow().geometry()));
}

TEST(AppWindows, EscapeAndCtrlWCloseTheSettingsWindowAndCtrlQQuitsFromEither)
{
    SyncEngineHarness h;
    const auto app = makeApp(h);
    for (QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
        app->showSettings();
        ASSERT_TRUE(activate(&app->settingsWindow()));
        press(keys);
        EXPECT_FALSE(app->settingsWindow().isVisible());
    }

    QShortcut* quit = shortcut(&app->mainWindow(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    ASSERT_NE(quit, nullptr);
    QSignalSpy quits(quit, &QShortcut::activated);
    ASSERT_TRUE(activate(&app->mainWindow()));
    press(Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(quits.count(), 1);
    app->showSettings();
    ASSERT_TRUE(activate(&app->settingsWindow()));
    press(Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(quits.count(), 2);
}

TEST(AppWindows, TheMainAndSettingsWindowsComeBackWhereTheyWereLeft)
{
    SyncEngineHarness h;
    const QRect mainPlace(40, 60, 640, 500);
    const QRect settingsPlace(300, 120, 460, 360);
    {
        const auto app = makeApp(h);
        app->mainWindow().show();
        app->mainWindow().setGeometry(mainPlace);
        app->showSettings();
        app->settingsWindow().setGeometry(settingsPlace);
        app->settingsWindow().close();
    } // quitting with the main window open
    const auto again = makeApp(h);
    EXPECT_EQ(again->mainWindow().geometry(), mainPlace);
    EXPECT_EQ(again->settingsWindow().geometry(), settingsPlace);
}
