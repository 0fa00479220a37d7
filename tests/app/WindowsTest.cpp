#include "app/RingloreApp.h"
#include "support/FocusChain.h"
#include "support/RunAndQuit.h"
#include "ui/common/WindowModel.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

std::unique_ptr<RingloreApp> makeApp(SyncEngineHarness& h)
{
    return std::make_unique<RingloreApp>(h.environment(), std::make_shared<SystemSignInProviders>(),
                                         PaneFactory());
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

    // With nothing to write, the windows go and the app quits at once.
    for (const bool fromSettings : {false, true}) {
        const auto quitting = makeApp(h);
        const int status = runAndQuit([&] {
            quitting->mainWindow().show();
            quitting->showSettings();
            ASSERT_TRUE(
                activate(fromSettings ? &quitting->settingsWindow() : &quitting->mainWindow()));
            press(Qt::CTRL | Qt::Key_Q);
        });
        EXPECT_EQ(status, 0) << "from settings: " << fromSettings;
        EXPECT_FALSE(quitting->mainWindow().isVisible());
        EXPECT_FALSE(quitting->settingsWindow().isVisible());
    }
}

// Offscreen there is no tray: the main window is the app.
TEST(AppWindows, WithoutATrayClosingTheMainWindowQuits)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    SyncEngineHarness h;
    const auto app = makeApp(h);
    app->start();
    EXPECT_EQ(runAndQuit([&] { app->mainWindow().close(); }), 0);
    EXPECT_TRUE(app->quitFlow().started());
}

// A quit that the session or the system asks for (Qt's Quit event) goes through the quit flow
// too: it waits for the Private Space's writers, never straight to Qt's own.
TEST(AppWindows, AQuitTheSystemAsksForGoesThroughTheQuitFlow)
{
    SyncEngineHarness h;
    const auto app = makeApp(h);
    app->start();
    EXPECT_EQ(runAndQuit([] { QCoreApplication::quit(); }), 0);
    EXPECT_TRUE(app->quitFlow().started());
}

// Hiding a window may delete another one: the Private Space pane lets go of its menus. Here
// hiding either of two windows deletes the other, so that whichever quitting hides first, the
// other goes.
TEST(AppWindows, QuittingHidesEveryWindowThoughHidingOneDeletesAnother)
{
    struct DeletesTheOtherOnHide : QObject {
        QPointer<QWidget> windows[2] = {new QWidget, new QWidget};
        bool eventFilter(QObject* hidden, QEvent* event) override
        {
            for (QPointer<QWidget>& other : windows) {
                if (event->type() == QEvent::Hide && other && other != hidden) {
                    other->removeEventFilter(this);
                    delete other;
                }
            }
            return false;
        }
    } pair;
    for (QWidget* window : pair.windows) {
        window->installEventFilter(&pair);
        window->show();
    }

    SyncEngineHarness h;
    const auto app = makeApp(h);
    EXPECT_EQ(runAndQuit([&] { app->quitFlow().quit(); }), 0);
    EXPECT_FALSE(pair.windows[0] && pair.windows[1]);
    for (QWidget* window : pair.windows)
        delete window;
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
