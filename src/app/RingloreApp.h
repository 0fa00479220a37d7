#pragma once

#include "app/MainWindowController.h"
#include "app/QuitFlow.h"
#include "app/QuitQuestion.h"
#include "platform/Ticker.h"
#include "sync/SyncEngine.h"
#include "ui/signin/SignInProviders.h"
#include "ui/window/PaneFactory.h"

#include <QHash>
#include <QObject>
#include <chrono>
#include <memory>
#include <vector>

class QSessionManager;
class QSystemTrayIcon;

namespace ringlore {

class MainWindowView;
class MenuWindow;
class SavingWindow;
class SettingsView;

// The app object: the one sync engine, the main window (object name "main"), the Settings
// window, and the tray icon with its menu window when the desktop has a tray. Every way of
// quitting goes through its quit flow, which ends the event loop once the Private Space's
// writers are done. The user's own ways (Ctrl+Q, the tray menu's Quit, closing the main window
// without a tray) first ask about text typed in a sheet and not saved; the end of the session
// asks where the session manager lets it.
class RingloreApp : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds firstCheck{300};
    static constexpr std::chrono::milliseconds secondCheck{1000};

    RingloreApp(SyncEngine::Environment environment, std::shared_ptr<SignInProviders> providers,
                PaneFactory panes, QObject* parent = nullptr);
    ~RingloreApp() override;

    // Sweeps what a crash left, shows the main window, schedules the two launch checks on
    // timers made by timers (tests fire their own) and sets up the tray.
    void start(const Ticker::Factory& timers = &Ticker::make);

    SyncEngine& engine() { return m_engine; }
    QWidget& mainWindow() { return *m_mainWindow; }
    MainWindowView& mainWindowView() { return *m_mainView; }
    QWidget& settingsWindow() { return *m_settingsWindow; }
    MenuWindow& menu() { return *m_menu; }
    QuitFlow& quitFlow() { return m_quitFlow; }
    QuitQuestion& quitQuestion() { return m_quitQuestion; }
    const MainWindowController& controller() const { return m_controller; }

    // Brings the main window forward; while quitting, the saving window if it shows.
    void showMainWindow();
    void showSettings();
    // Quits at the user's word: asks first about text typed and not saved.
    void quitAsked();
    // Quits on a termination signal: asks nothing, and logs which kinds of editor held text
    // typed and not saved.
    void quitOnSignal(int signal);

protected:
    // Saves a window's size and position whenever it is hidden; takes Ctrl+Q anywhere, and the
    // quit that the session or the system asks for; hands a window that becomes active under a
    // sheet on to the sheet.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restoreGeometry(QWidget& window, const QString& key, QSize preferred);
    void saveGeometry(QWidget& window);
    void setUpTray();
    void updateTrayIcon();
    // Takes every window and the tray icon off the screen, for good: the app is quitting.
    void leaveScreen();
    // The session is ending: asks about text not saved where the session manager lets it, and
    // cancels the end when the user keeps it.
    void commitData(QSessionManager& manager);

    SyncEngine m_engine;
    std::unique_ptr<QWidget> m_mainWindow;
    MainWindowView* m_mainView;
    std::unique_ptr<QWidget> m_settingsWindow;
    std::unique_ptr<MenuWindow> m_menu;
    QSystemTrayIcon* m_tray = nullptr;
    bool m_closingQuits = false; // closing the main window quits: there is no tray
    QuitFlow m_quitFlow;
    QuitQuestion m_quitQuestion;
    std::unique_ptr<SavingWindow> m_savingWindow;
    MainWindowController m_controller;
    std::vector<std::unique_ptr<Ticker>> m_launchChecks;
    QHash<QObject*, QString> m_geometryKeys; // the settings key of each window's geometry
};

} // namespace ringlore
