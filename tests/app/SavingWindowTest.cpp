/*
 * Tests SavingWindow, the window that follows a QuitFlow while writes are pending: its texts,
 * accessible names, keys and layout at a larger font. Saving builds a flow whose progress starts
 * at two changes with the other-copy reason. It quits and fires the moment at once, so the window
 * is up before each test body. Tickers are ManualTicker instances fired by hand. The window only
 * mirrors the flow: closing it does nothing, and it hides when the flow finishes.
 */
#include "app/SavingWindow.h"

#include "app/QuitFlow.h"
#include "fakes/ManualTicker.h"
#include "support/FocusChain.h"
#include "support/RunTask.h"
#include "support/WidgetLookup.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// A saving window over a flow whose writers wait for another copy, shown after the moment.
struct Saving {
    Saving()
    {
        flow.quit();
        // moment is set only once quit has made the tickers; firing it shows the window.
        moment->fire();
    }

    VaultWriter::Progress progress{2, true, true};
    QStringList lost;
    int abandons = 0;
    ManualTicker* poll = nullptr;
    ManualTicker* moment = nullptr;
    // Callbacks follow QuitFlow's order, and lifting bounds does nothing here. The fields above
    // are declared first, so they are initialised before the flow's callbacks can read them.
    QuitFlow flow{{[this] { return progress; }, [] {}, [this] { ++abandons; },
                   [this] { return std::exchange(lost, {}); }},
                  [this] {
                      auto ticker = std::make_unique<ManualTicker>();
                      // The poll is made first, the moment last.
                      (poll ? moment : poll) = ticker.get();
                      return std::unique_ptr<Ticker>(std::move(ticker));
                  }};
    // Built after flow, since it takes the flow by reference.
    SavingWindow window{flow};
};

} // namespace

TEST(SavingWindow, ShowsWithTheFlowAndNamesEachTextForAssistiveTechnology)
{
    Saving saving;
    QWidget& window = saving.window;
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Saving the Private Space…");
    // findNamed matches the accessible name, so each label's name equals its visible text.
    for (const char* text : {"Saving the Private Space…", "2 changes are not written yet.",
                             "Another copy of Ringlore is using the Private Space."}) {
        QLabel* label = findNamed<QLabel>(&window, text);
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // Every control has an accessible name.
    EXPECT_TRUE(unnamedControls(&window).isEmpty());

    window.close();
    // Closing is ignored while the flow still waits.
    EXPECT_TRUE(window.isVisible()) << "only the flow ends it";
    saving.progress = {};
    // With empty progress, giving up leaves nothing running. The flow finishes, and the window
    // hides after the event loop runs.
    saving.flow.quitWithoutSaving();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

// A launch during the quit brings the window forward: restored when minimised, and active.
TEST(SavingWindow, BroughtForwardItIsRestoredAndActive)
{
    Saving saving;
    SavingWindow& window = saving.window;
    window.showMinimized();
    QWidget elsewhere;
    ASSERT_TRUE(activate(&elsewhere));
    // Restores the window from minimised and activates it, even though another window holds the
    // focus.
    window.bringForward();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(waitUntil([&window] { return window.isActiveWindow(); }));
}

// What could not be saved after all shows with a Quit button, which Return presses.
TEST(SavingWindow, ChangesNotSavedShowWithQuitWhichReturnPresses)
{
    Saving saving;
    const QString lost = "A change to a private note made before the Private Space was locked "
                         "was not saved: the vault file could not be written.";
    saving.lost = {lost};
    saving.progress = {};
    // The poll finds nothing pending but a lost message, so the window switches to the loss state
    // instead of hiding.
    saving.poll->fire();
    QCoreApplication::processEvents();
    QWidget& window = saving.window;
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(findNamed<QLabel>(&window, lost)->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.windowTitle(), "Not everything was saved");
    findNamed<QLabel>(&window, "Not everything was saved");
    // With nothing pending, there is no give-up button.
    EXPECT_THROW(findNamed<QPushButton>(&window, "Quit Without Saving"), std::runtime_error)
        << "nothing is left to give up";
    auto* quit = findNamed<QPushButton>(&window, "Quit");
    ASSERT_TRUE(activate(&window));
    // Quit takes the focus on activation, so Return presses it and the flow finishes.
    ASSERT_EQ(QApplication::focusWidget(), quit);
    QSignalSpy finished(&saving.flow, &QuitFlow::finished);
    QTest::keyClick(quit, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
}

// Nothing is the default, even with the focus on the button: it is neither drawn nor announced
// as one, and Return never presses it. Space does, once the user moved there.
TEST(SavingWindow, ReturnNeverPressesQuitWithoutSavingAndSpaceOnlyOnceTheUserMovedToIt)
{
    Saving saving;
    ASSERT_TRUE(activate(&saving.window));
    auto* button = findNamed<QPushButton>(&saving.window, "Quit Without Saving");
    // The focus starts on Quit Without Saving, yet Return, Enter and Space all do nothing at
    // first.
    ASSERT_EQ(QApplication::focusWidget(), button);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(button, key);
    EXPECT_EQ(saving.abandons, 0);

    // After Tab the focus is still on the button, now counted as the user's own move, so Space
    // works but Return and Enter still do not.
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->state().defaultButton);
    // With autoDefault off, the focused button is not drawn as the default.
    EXPECT_FALSE(button->autoDefault()) << "drawn as the default while it has the focus";
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(button, key);
    EXPECT_EQ(saving.abandons, 0);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(saving.abandons, 1);
}

TEST(SavingWindow, NothingIsClippedAtALargerFont)
{
    const QFont standard = QApplication::font();
    QFont large = standard;
    // A 24-pixel application font must still fit every label and the button.
    large.setPixelSize(24);
    QApplication::setFont(large);
    {
        Saving saving;
        // A label at least as tall as its heightForWidth at its width shows all of its wrapped
        // text.
        for (QLabel* label : saving.window.findChildren<QLabel*>())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        auto* button = findNamed<QPushButton>(&saving.window, "Quit Without Saving");
        EXPECT_GE(button->width(), button->sizeHint().width());
        // The button lies wholly inside the window.
        EXPECT_TRUE(saving.window.rect().contains(
            QRect(button->mapTo(&saving.window, QPoint(0, 0)), button->size())));
    }
    // Restores the standard font so later tests lay out as usual.
    QApplication::setFont(standard);
}
