/*
 * Tests WindowPlacement in two ways: fitted as a pure rectangle calculation against a fixed
 * available area, and restore on live widgets against the primary screen's available geometry,
 * with and without state from saveGeometry.
 */
#include "widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ringlore;

TEST(WindowPlacement, FittedStaysInsideTheAvailableArea)
{
    // A 1440 by 900 screen at 1.5x: 960 by 600 device-independent pixels, less a panel.
    const QRect available(0, 27, 960, 573);
    // Each rectangle is moved just enough and shrunk only when larger than the area. For example,
    // 900 + 400 overruns 960, so x becomes 560, and 500 + 300 overruns 27 + 573 = 600, so y
    // becomes 300.
    struct Case {
        const char* what;
        QRect wanted;
        QRect fitted;
    } cases[] = {
        {"fits already", {100, 100, 600, 400}, {100, 100, 600, 400}},
        {"too large", {0, 0, 1040, 700}, {0, 27, 960, 573}},
        {"off the right and bottom", {900, 500, 400, 300}, {560, 300, 400, 300}},
        {"off the left and top", {-300, -50, 400, 300}, {0, 27, 400, 300}},
        {"too wide, placed right", {200, 100, 2000, 300}, {0, 100, 960, 300}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::fitted(c.wanted, available), c.fitted) << c.what;
}

TEST(WindowPlacement, RestoreKeepsAWindowOnTheScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();

    // Nothing saved: the preferred size, centred, no larger than the screen.
    QWidget first;
    // The preferred size exceeds the area by 300 px each way, so the width must be clamped to
    // exactly the area's width.
    WindowPlacement::restore(&first, {}, area.size() + QSize(300, 300));
    EXPECT_TRUE(area.contains(first.geometry()));
    EXPECT_EQ(first.width(), area.width());

    QWidget small;
    WindowPlacement::restore(&small, {}, QSize(300, 200));
    EXPECT_EQ(small.size(), QSize(300, 200));
    EXPECT_EQ(small.geometry().center(), area.center());

    // Saved where the screen no longer reaches: brought back inside.
    QWidget saved;
    // Placed 500 px past the area's bottom-right, so the saved geometry lies off screen. Restoring
    // corrects the position but keeps the saved 300 by 200 size.
    saved.setGeometry(area.right() + 500, area.bottom() + 500, 300, 200);
    const QByteArray state = saved.saveGeometry();
    QWidget again;
    WindowPlacement::restore(&again, state, QSize(800, 600));
    EXPECT_TRUE(area.contains(again.geometry()));
    EXPECT_EQ(again.size(), QSize(300, 200));

    // Saved where it fits: exactly there.
    QWidget placed;
    placed.setGeometry(area.left() + 40, area.top() + 60, 320, 240);
    QWidget back;
    WindowPlacement::restore(&back, placed.saveGeometry(), QSize(800, 600));
    EXPECT_EQ(back.geometry(), placed.geometry());
}
