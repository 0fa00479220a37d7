#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ringlore {

class QuitFlow;

// The window a quit shows while Private Space changes still wait to be written: how many and
// why, and "Quit Without Saving". Should changes not be saved after all, it says which, with
// "Quit". It shows and hides as the flow says.
//
// Keys: nothing in the window is the default, so Return never presses "Quit Without Saving";
// the window opens with the focus on it, yet Space presses it only once the user moved there
// with Tab: a key meant for the window the user quit from does not throw changes away. The
// window stays when asked to close: only the flow ends it.
class SavingWindow : public QWidget {
    Q_OBJECT

public:
    explicit SavingWindow(QuitFlow& flow, QWidget* parent = nullptr);

    // Restored when minimised, raised and made active: a launch waits for the quit.
    void bringForward();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void present();

    QuitFlow& m_flow;
    QLabel* m_heading;
    QLabel* m_changes;
    QLabel* m_reason;
    QPushButton* m_quitWithoutSaving;
    QPushButton* m_quit;
    bool m_buttonChosen = false; // the user moved the focus to the button
};

} // namespace ringlore
