#include "app/RingloreApp.h"

#include "app/AppLog.h"
#include "app/MenuStatus.h"
#include "app/MenuWindow.h"
#include "app/SavingWindow.h"
#include "platform/Settings.h"
#include "ui/settings/SettingsView.h"
#include "ui/window/MainWindowView.h"
#include "widgets/Colors.h"
#include "widgets/Sheet.h"
#include "widgets/SymbolIcons.h"
#include "widgets/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPointer>
#include <QSessionManager>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace ringlore {

namespace {

const QString mainGeometryKey = QStringLiteral("mainWindowGeometry");
const QString settingsGeometryKey = QStringLiteral("settingsWindowGeometry");

// A top-level window holding one view. The desktop adds the application's name to the title.
std::unique_ptr<QWidget> windowAround(QWidget* view, const QString& name, const QString& title)
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(name);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return window;
}

// The window-modal window shown over window, through any number of them, else window itself:
// where the keys typed in window go.
QWidget* topmostOver(QWidget* window)
{
    for (QWidget* over : QApplication::topLevelWidgets()) {
        if (over != window && over->isVisible() && over->windowModality() == Qt::WindowModal &&
            over->parentWidget() && over->parentWidget()->window() == window)
            return topmostOver(over);
    }
    return window;
}

// A window behind a sheet became active (a click in it, the tray's Show, another launch): the
// sheet, or the question over it, comes forward with the keyboard, as sheets do elsewhere.
void passActivationOn(QWidget* window)
{
    QTimer::singleShot(0, window, [window] {
        QWidget* top = topmostOver(window);
        if (top == window || !window->isActiveWindow())
            return;
        top->raise();
        top->activateWindow();
    });
}

QIcon trayIcon(const SyncStatus& status)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48})
        // A mid grey: the tray's panel may be light or dark whatever our own palette is.
        icon.addPixmap(Symbols::tinted(statusIconName(status), NamedColor::gray(), size, 1));
    return icon;
}

} // namespace

RingloreApp::RingloreApp(SyncEngine::Environment environment,
                         std::shared_ptr<SignInProviders> providers, PaneFactory panes,
                         QObject* parent)
    : QObject(parent), m_engine(std::move(environment)),
      m_quitFlow(QuitFlow::vaultWriters(), &Ticker::make),
      m_quitQuestion([this] { m_controller.show(); })
{
    m_mainView = new MainWindowView(m_engine, providers, std::move(panes));
    m_mainWindow = windowAround(m_mainView, QStringLiteral("main"), QStringLiteral("Ringlore"));
    m_settingsWindow = windowAround(new SettingsView(m_engine, providers),
                                    QStringLiteral("settings"), QStringLiteral("Settings"));
    restoreGeometry(*m_mainWindow, mainGeometryKey, QSize(1040, 700));
    restoreGeometry(*m_settingsWindow, settingsGeometryKey, QSize(440, 340));
    m_geometryKeys.insert(m_mainWindow.get(), mainGeometryKey);
    m_geometryKeys.insert(m_settingsWindow.get(), settingsGeometryKey);
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &RingloreApp::commitData,
            Qt::DirectConnection);

    m_menu = std::make_unique<MenuWindow>(m_engine);
    connect(m_menu.get(), &MenuWindow::openMainWindowRequested, this, &RingloreApp::showMainWindow);
    connect(m_menu.get(), &MenuWindow::openSettingsRequested, this, &RingloreApp::showSettings);
    connect(m_menu.get(), &MenuWindow::quitRequested, this, &RingloreApp::quitAsked);

    // The settings scene's usual shortcut, which also reaches it where there is no tray.
    auto* preferences = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), m_mainWindow.get());
    connect(preferences, &QShortcut::activated, this, &RingloreApp::showSettings);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* close = new QShortcut(keys, m_settingsWindow.get());
        connect(close, &QShortcut::activated, m_settingsWindow.get(), &QWidget::close);
    }

    connect(&m_quitFlow, &QuitFlow::begun, this, &RingloreApp::leaveScreen);
    // Made when first shown: until then nothing of it is on screen or for assistive technology.
    connect(&m_quitFlow, &QuitFlow::changed, this, [this] {
        if (m_quitFlow.windowShown() && !m_savingWindow)
            m_savingWindow = std::make_unique<SavingWindow>(m_quitFlow);
    });
    // Not QApplication::quit(), which would first close the windows.
    connect(&m_quitFlow, &QuitFlow::finished, qApp, [] { QCoreApplication::exit(0); });

    QWidget* window = m_mainWindow.get();
    m_controller.open = [window] {
        window->show();
        window->raise();
        window->activateWindow();
    };
}

RingloreApp::~RingloreApp()
{
    // Windows still open when the app goes keep where they are for the next launch (their own
    // closing, as they are destroyed, comes too late to be watched), then go off the screen: a
    // pane that lets go of what it shows when hidden must not build anew in a window that goes.
    qApp->removeEventFilter(this);
    for (QObject* window : m_geometryKeys.keys()) {
        auto* widget = static_cast<QWidget*>(window);
        if (widget->isVisible())
            saveGeometry(*widget);
        widget->hide();
    }
}

void RingloreApp::restoreGeometry(QWidget& window, const QString& key, QSize preferred)
{
    const QByteArray saved = m_engine.settings().value(key).toByteArray();
    WindowPlacement::restore(&window, saved, preferred);
}

void RingloreApp::saveGeometry(QWidget& window)
{
    m_engine.settings().setValue(m_geometryKeys.value(&window), window.saveGeometry());
}

// Ctrl+Q is taken here, not by a shortcut, so that it reaches the app over a sheet too: a
// window-modal sheet blocks the main window's shortcuts.
bool RingloreApp::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->keyCombination() ==
            QKeyCombination(Qt::CTRL | Qt::Key_Q)) {
            quitAsked();
            return true;
        }
        break;
    case QEvent::Quit: // the session's end, or QCoreApplication::quit: never straight to Qt's
        if (watched == qApp) {
            m_quitFlow.quit();
            return true;
        }
        break;
    case QEvent::Close:
        if (watched == m_mainWindow.get() && m_closingQuits) {
            event->ignore(); // the quit flow takes it off the screen, unless the user stays
            quitAsked();
            return true;
        }
        break;
    case QEvent::Hide:
        if (m_geometryKeys.contains(watched))
            saveGeometry(*static_cast<QWidget*>(watched));
        break;
    case QEvent::WindowActivate:
        if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow())
            passActivationOn(window);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void RingloreApp::start(const Ticker::Factory& timers)
{
    // Private copies of the call history that a crash left behind.
    CallHistoryReader::sweepLeftoverCopies();
    setUpTray();
    m_mainWindow->show();
    for (const std::chrono::milliseconds delay : {firstCheck, secondCheck}) {
        std::unique_ptr<Ticker> check = timers();
        connect(check.get(), &Ticker::fired, this, [this] { m_controller.showIfHidden(); });
        check->start(delay, true);
        m_launchChecks.push_back(std::move(check));
    }
}

void RingloreApp::showMainWindow()
{
    if (!m_quitFlow.started()) {
        m_controller.show();
        return;
    }
    // Asked by a launch that waits for this quit: what it waits for comes forward.
    if (m_savingWindow && m_savingWindow->isVisible())
        m_savingWindow->bringForward();
}

void RingloreApp::quitAsked()
{
    if (m_quitFlow.started())
        return;
    m_quitQuestion.ask([this](bool quit) {
        if (quit)
            m_quitFlow.quit();
    });
}

void RingloreApp::quitOnSignal(int signal)
{
    if (m_quitFlow.started())
        return;
    for (const Sheet* sheet : QuitQuestion::sheetsHoldingUnsavedText())
        qCWarning(lcApp, "Quitting on signal %d: text typed in a %s is not saved", signal,
                  sheet->metaObject()->className());
    m_quitFlow.quit();
}

void RingloreApp::commitData(QSessionManager& manager)
{
    // Asking for interaction holds up the session's end: only when there is something to ask.
    if (!QuitQuestion::needed() || !manager.allowsInteraction())
        return;
    if (!m_quitQuestion.askNow())
        manager.cancel();
    manager.release();
}

void RingloreApp::showSettings()
{
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

// Without a tray the main window is the app: closing it quits, as with any other program.
// Either way quitting goes through the quit flow, never straight to Qt's own.
void RingloreApp::setUpTray()
{
    const bool hasTray = QSystemTrayIcon::isSystemTrayAvailable();
    QApplication::setQuitOnLastWindowClosed(false);
    m_closingQuits = !hasTray;
    if (!hasTray)
        return;
    m_tray = new QSystemTrayIcon(this);
    m_tray->setToolTip(QStringLiteral("Ringlore"));
    connect(m_tray, &QSystemTrayIcon::activated, this, [this] {
        const QRect at = m_tray->geometry();
        m_menu->popUp(at.isValid() ? at.bottomLeft() + QPoint(at.width() / 2, 4) : QCursor::pos());
    });
    connect(&m_engine, &SyncEngine::statusChanged, this, &RingloreApp::updateTrayIcon);
    updateTrayIcon();
    m_tray->show();
}

void RingloreApp::updateTrayIcon()
{
    m_tray->setIcon(trayIcon(m_engine.status()));
}

void RingloreApp::leaveScreen()
{
    // A launch check still to come would bring the main window back.
    for (const std::unique_ptr<Ticker>& check : m_launchChecks)
        check->stop();
    if (m_tray)
        m_tray->hide();
    // Hiding one window may delete others: the Private Space pane lets go of its screen, whose
    // menus are windows of their own.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QPointer<QWidget>& window :
         QList<QPointer<QWidget>>(windows.begin(), windows.end())) {
        if (window)
            window->hide();
    }
}

} // namespace ringlore
