#pragma once

#include "app/MainWindowController.h"
#include "sync/SyncEngine.h"
#include "ui/signin/SignInProviders.h"
#include "ui/window/PaneFactory.h"

#include <QObject>
#include <memory>

class QSystemTrayIcon;

namespace ringlore {

class MainWindowView;
class MenuWindow;
class SettingsView;

// The app object: the one sync engine, the main window (object name "main"), the Settings
// window, and the tray icon with its menu window when the desktop has a tray.
class RingloreApp : public QObject {
    Q_OBJECT

public:
    static constexpr int firstCheckMs = 300;
    static constexpr int secondCheckMs = 1000;

    RingloreApp(SyncEngine::Environment environment, std::shared_ptr<SignInProviders> providers,
                PaneFactory panes, QObject* parent = nullptr);
    ~RingloreApp() override;

    // Shows the main window, schedules the two launch checks and sets up the tray.
    void start();

    SyncEngine& engine() { return m_engine; }
    QWidget& mainWindow() { return *m_mainWindow; }
    MainWindowView& mainWindowView() { return *m_mainView; }
    QWidget& settingsWindow() { return *m_settingsWindow; }
    MenuWindow& menu() { return *m_menu; }
    const MainWindowController& controller() const { return m_controller; }

    void showMainWindow();
    void showSettings();

private:
    void setUpTray();
    void updateTrayIcon();

    SyncEngine m_engine;
    std::unique_ptr<QWidget> m_mainWindow;
    MainWindowView* m_mainView;
    std::unique_ptr<QWidget> m_settingsWindow;
    std::unique_ptr<MenuWindow> m_menu;
    QSystemTrayIcon* m_tray = nullptr;
    MainWindowController m_controller;
};

} // namespace ringlore
