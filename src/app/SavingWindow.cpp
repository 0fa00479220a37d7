/*
 * Shows the quit flow's state and follows it: render copies the title, the count of changes and
 * the reason from QuitFlow each time the flow emits changed, swaps "Quit Without Saving" for
 * "Quit" once the flow shows a loss, and shows or hides the window as the flow's windowShown says.
 * present sizes and places the window, resets the Tab flag and focuses the button that fits the
 * state. Key presses reach "Quit Without Saving" through eventFilter, which swallows Space and
 * Select until focusNextPrevChild records that the user moved the focus.
 */
#include "app/SavingWindow.h"

#include "app/QuitFlow.h"
#include "widgets/ViewStyle.h"
#include "widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore {

namespace {

constexpr int padding = 20;

void setText(QLabel* label, const QString& text)
{
    label->setText(text);
    // The accessible name is set with the text because render rewrites the labels on every change
    // of the flow.
    label->setAccessibleName(text);
}

bool pressesButton(const QKeyEvent& event)
{
    // These are the keys that press a focused push button; Return is left to the auto-default
    // rules.
    return event.key() == Qt::Key_Space || event.key() == Qt::Key_Select;
}

} // namespace

SavingWindow::SavingWindow(QuitFlow& flow, QWidget* parent)
    : QWidget(parent, Qt::Window), m_flow(flow),
      m_heading(ViewStyle::styledLabel(QString(), ViewStyle::headline())),
      m_changes(ViewStyle::styledLabel(QString(), ViewStyle::callout())),
      m_reason(ViewStyle::styledLabel(QString(), ViewStyle::callout())),
      m_quitWithoutSaving(new QPushButton(QStringLiteral("Quit Without Saving"))),
      m_quit(new QPushButton(QStringLiteral("Quit")))
{
    setObjectName(QStringLiteral("saving"));
    ViewStyle::setTextRole(m_reason, ViewStyle::TextRole::secondary);
    m_quitWithoutSaving->setAccessibleName(m_quitWithoutSaving->text());
    // Never the default, not even with the focus: Return does not press it.
    m_quitWithoutSaving->setAutoDefault(false);
    // Routes the button's key presses through eventFilter before the button itself sees them.
    m_quitWithoutSaving->installEventFilter(this);
    // Nothing is left to lose: Return may press it.
    m_quit->setAccessibleName(m_quit->text());
    m_quit->setAutoDefault(true);
    // Hidden until the flow shows a loss; render toggles it.
    m_quit->hide();

    // The column has the fixed width, grown with the font; the window takes its height.
    auto* column = new QWidget(this);
    column->setFixedWidth(ViewStyle::fontScaled(320));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_quitWithoutSaving);
    buttons->addWidget(m_quit);
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    content->addWidget(m_heading);
    content->addWidget(m_changes);
    content->addWidget(m_reason);
    content->addSpacing(6);
    content->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // SetFixedSize makes the window take the column's size hint, so it grows or shrinks with the
    // text and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(column);

    connect(m_quitWithoutSaving, &QPushButton::clicked, &m_flow, &QuitFlow::quitWithoutSaving);
    connect(m_quit, &QPushButton::clicked, &m_flow, &QuitFlow::quitAfterLoss);
    connect(&m_flow, &QuitFlow::changed, this, &SavingWindow::render);
    // The first render runs before any changed signal, and presents the window at once if the flow
    // already says it shows.
    render();
}

void SavingWindow::render()
{
    setWindowTitle(m_flow.title());
    setText(m_heading, m_flow.title());
    setText(m_changes, m_flow.changesText());
    setText(m_reason, m_flow.reasonText());
    m_quitWithoutSaving->setEnabled(m_flow.canQuitWithoutSaving());
    m_quitWithoutSaving->setVisible(!m_flow.showsLoss());
    m_quit->setVisible(m_flow.showsLoss());
    // Only a visible window moves the focus here; a hidden one gets it from present.
    if (m_flow.showsLoss() && isVisible())
        m_quit->setFocus(Qt::OtherFocusReason);
    // present runs only on the hidden-to-shown step, so a re-render while shown neither moves the
    // window nor resets m_buttonChosen.
    if (!m_flow.windowShown())
        hide();
    else if (!isVisible())
        present();
}

void SavingWindow::present()
{
    adjustSize();
    WindowPlacement::restore(this, QByteArray(), size());
    // Each showing needs a fresh Tab before Space or Select presses "Quit Without Saving".
    m_buttonChosen = false;
    (m_flow.showsLoss() ? m_quit : m_quitWithoutSaving)->setFocus(Qt::OtherFocusReason);
    show();
    raise();
    activateWindow();
}

void SavingWindow::bringForward()
{
    // Clears only the minimised bit, keeping a maximised or full-screen state.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void SavingWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the close keeps the window up; only render hides it when the flow says so.
    event->ignore();
}

bool SavingWindow::focusNextPrevChild(bool next)
{
    // Tab and Backtab both mark the choice, whichever widget ends up focused.
    m_buttonChosen = true;
    return QWidget::focusNextPrevChild(next);
}

bool SavingWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows Space and Select until the user has tabbed; any other key returns
    // false and reaches the button.
    if (watched == m_quitWithoutSaving && event->type() == QEvent::KeyPress && !m_buttonChosen)
        return pressesButton(*static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

} // namespace ringlore
