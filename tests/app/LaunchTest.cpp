/*
 * Tests RingloreApp's launch and tray menu against the SyncEngineHarness environment. Launch
 * builds the app and passes start() a factory of ManualTickers. It records each ticker in checks
 * in creation order, so a test fires the launch checks by hand.
 */
#include "app/MenuWindow.h"
#include "app/RingloreApp.h"
#include "fakes/ManualTicker.h"
#include "fakes/SyncEngineHarness.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

struct Launch {
    Launch() : app(h.environment(), std::make_shared<SystemSignInProviders>(), {}) {}

    void start()
    {
        // The factory is called once per launch check; its raw pointer is kept here while
        // ownership passes to the app.
        app.start([this] {
            auto check = std::make_unique<ManualTicker>();
            checks.push_back(check.get());
            return std::unique_ptr<Ticker>(std::move(check));
        });
    }

    QPushButton* menuButton(const QString& text)
    {
        for (QPushButton* button : app.menu().findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        // Throws, so a renamed button fails the test instead of handing back a null pointer.
        throw std::runtime_error("no menu button " + text.toStdString());
    }

    // Declared before app because members are initialised in declaration order, and app's
    // constructor reads h.environment().
    SyncEngineHarness h;
    RingloreApp app;
    std::vector<ManualTicker*> checks;
};

} // namespace

TEST(Launch, StartSweepsLeftoverCopiesAndTheTwoChecksBringTheMainWindowBack)
{
    Launch launch;
    const QString leftover = launch.h.home.runtimeDir() + "/RingloreMacOs-LEFTOVER";
    // Recreates a leftover copy under the runtime directory so start() has something to sweep.
    QDir().mkpath(leftover + "/CallHistory.storedata"); // as a crash left it
    launch.start();
    QWidget& main = launch.app.mainWindow();
    EXPECT_FALSE(QFileInfo::exists(leftover)) << "swept at start";
    EXPECT_TRUE(main.isVisible());
    // Exactly two single-shot checks, at 300 ms and at 1000 ms.
    ASSERT_EQ(launch.checks.size(), 2u);
    EXPECT_EQ(launch.checks[0]->interval(), std::chrono::milliseconds(300));
    EXPECT_EQ(launch.checks[1]->interval(), std::chrono::milliseconds(1000));
    for (const ManualTicker* check : launch.checks) {
        EXPECT_TRUE(check->isActive());
        EXPECT_TRUE(check->once());
    }

    main.hide(); // taken away before the first check
    // The first check shows the hidden window again; the second also restores it from minimized.
    launch.checks[0]->fire();
    EXPECT_TRUE(main.isVisible());
    main.showMinimized();
    launch.checks[1]->fire();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMinimized());
}

TEST(Launch, TheTrayMenuOpensTheWindowsSyncsAndQuits)
{
    Launch launch;
    launch.start();
    RingloreApp& app = launch.app;
    app.mainWindow().hide();
    app.menu().show();
    launch.menuButton("Open Ringlore")->click();
    EXPECT_TRUE(app.mainWindow().isVisible());
    EXPECT_FALSE(app.menu().isVisible());

    app.menu().show();
    launch.menuButton("Settings…")->click();
    EXPECT_TRUE(app.settingsWindow().isVisible());

    int published = 0;
    QObject::connect(&app.engine(), &SyncEngine::statusChanged, [&] { ++published; });
    launch.menuButton("Sync Now")->click();
    // Signed out, the sync cycle publishes a single status and stops.
    EXPECT_EQ(published, 1); // signed out: the cycle ends at once
    EXPECT_EQ(app.engine().status(), SyncStatus::signedOut());

    // Quit takes every window away and, with nothing to write, ends the event loop; the guard
    // only keeps a broken build from hanging.
    app.menu().show();
    // The click is queued so it runs inside exec(), letting Quit end a loop that is actually
    // running.
    QTimer::singleShot(0, launch.menuButton("Quit Ringlore Mac"), &QPushButton::click);
    QTimer::singleShot(std::chrono::seconds(30), qApp, [] { QCoreApplication::exit(1); });
    // Returning 0 means Quit ended the loop; the guard would have returned 1.
    EXPECT_EQ(QApplication::exec(), 0);
    for (QWidget* window :
         std::initializer_list<QWidget*>{&app.mainWindow(), &app.settingsWindow(), &app.menu()})
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    // Neither a later launch asking for the window nor a launch check brings it back.
    app.showMainWindow();
    // After quitting, the app refuses to show the window, and its launch checks are stopped.
    EXPECT_FALSE(app.mainWindow().isVisible());
    for (const ManualTicker* check : launch.checks)
        EXPECT_FALSE(check->isActive());
}
