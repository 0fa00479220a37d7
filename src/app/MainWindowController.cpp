/*
 * Finds the main window among the application's top-level widgets by object name and brings it
 * forward, restoring it from minimised first, or calls open when there is none.
 */
#include "app/MainWindowController.h"

#include <QApplication>

namespace ringlore {

QWidget* MainWindowController::findMainWindow(const QList<QWidget*>& windows)
{
    for (QWidget* window : windows) {
        if (window->objectName().startsWith(QStringLiteral("main")))
            return window;
    }
    return nullptr;
}

QWidget* MainWindowController::findMainWindow()
{
    return findMainWindow(QApplication::topLevelWidgets());
}

void MainWindowController::show() const
{
    if (QWidget* window = findMainWindow()) {
        // Only the minimised flag is cleared, so a maximised or full-screen state survives the
        // restore.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    } else if (open) {
        open();
    }
}

void MainWindowController::showIfHidden() const
{
    const QWidget* window = findMainWindow();
    if (window && window->isVisible() && !window->isMinimized())
        return;
    show();
}

} // namespace ringlore
