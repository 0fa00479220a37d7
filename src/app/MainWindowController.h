#pragma once

#include <QList>
#include <QWidget>
#include <functional>

namespace ringlore {

// Brings the main window forward from anywhere: the tray menu, launch, a second launch.
class MainWindowController {
public:
    // The first window whose object name begins with "main".
    static QWidget* findMainWindow(const QList<QWidget*>& windows);
    static QWidget* findMainWindow();

    // Opens a main window when none exists; unset until the app can make one.
    std::function<void()> open;

    // Restores, raises and activates the main window, or opens one.
    void show() const;
    // The launch checks: shows the window unless it is visible and not minimised.
    void showIfHidden() const;
};

} // namespace ringlore
