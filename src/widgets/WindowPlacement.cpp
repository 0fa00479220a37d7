/*
 * Sizes and positions top-level windows so that they stay on a screen. restore() takes either the
 * saved geometry or a preferred size centred on the primary screen, and passes it to fitted(),
 * which clamps it into the available area of the screen under its centre, minus room for a title
 * bar.
 */
#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace ringlore::WindowPlacement {

QRect fitted(const QRect& wanted, const QRect& available)
{
    // The size is shrunk first, so the clamp bounds below never cross. For example, available x
    // from 0 to 1919 with an 800-wide window wanted at 1500 moves it to 1120; the +1 is there
    // because QRect::right() is left + width - 1.
    QRect fit(wanted.topLeft(), wanted.size().boundedTo(available.size()));
    fit.moveLeft(std::clamp(fit.left(), available.left(), available.right() - fit.width() + 1));
    fit.moveTop(std::clamp(fit.top(), available.top(), available.bottom() - fit.height() + 1));
    return fit;
}

void restore(QWidget* window, const QByteArray& saved, const QSize& preferred)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    // A failed restore counts like having no saved geometry; a maximized or full-screen restore is
    // kept as Qt set it.
    const bool restored = !saved.isEmpty() && window->restoreGeometry(saved);
    if (restored && (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QRect wanted = window->geometry();
    if (!restored) {
        wanted.setSize(preferred.expandedTo(window->minimumSizeHint()));
        wanted.moveCenter(primary->availableGeometry().center());
    }
    // A centre that lies off every screen gives null, and the primary screen's area is used
    // instead.
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    // The window manager's title bar is not part of the geometry; leave it room on screen.
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect available =
        (screen ? screen : primary)->availableGeometry().adjusted(0, titleBar, 0, 0);
    window->setGeometry(fitted(wanted, available));
}

} // namespace ringlore::WindowPlacement
