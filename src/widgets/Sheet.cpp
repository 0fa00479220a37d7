#include "widgets/Sheet.h"

#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace ringlore {

namespace {

constexpr int padding = 20;

QString textOf(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    return qobject_cast<const QPlainTextEdit*>(field)->toPlainText();
}

} // namespace

Sheet::Sheet(const QString& title, int width, int spacing, QWidget* parent)
    : QDialog(parent), m_fields(new QWidget), m_rows(new QVBoxLayout(m_fields)),
      m_error(ViewStyle::errorLabel()), m_buttons(new QHBoxLayout),
      m_cancel(new QPushButton(QStringLiteral("Cancel"))), m_primary(new QPushButton)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);

    // The column has the fixed width; the sheet takes its height from the column's content.
    auto* column = new QWidget(this);
    column->setFixedWidth(width - 2 * padding);
    QLabel* heading = ViewStyle::styledLabel(title, ViewStyle::headline());
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(spacing);

    // An error that comes or goes leaves the buttons where they are: the error line keeps
    // its room while empty.

    // Return in a field presses the primary button; on a button the user moved to, that one.
    m_primary->setDefault(true);
    m_buttons->addStretch();

    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(spacing);
    content->addWidget(heading);
    content->addWidget(m_fields);
    content->addWidget(m_error);
    content->addLayout(m_buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(column);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, m_primary, &QPushButton::click);
    }
}

// A sheet never shown still owns its buttons.
Sheet::~Sheet()
{
    if (!m_cancel->parentWidget()) {
        delete m_cancel;
        delete m_primary;
    }
}

void Sheet::setVisible(bool visible)
{
    // The buttons join the sheet after the rows its editor added, so that Tab reaches them last.
    if (visible && !m_cancel->parentWidget()) {
        m_buttons->addWidget(m_cancel);
        m_buttons->addWidget(m_primary);
    }
    QDialog::setVisible(visible);
}

bool Sheet::holdsUnsavedText() const
{
    return std::any_of(m_guarded.begin(), m_guarded.end(),
                       [](const auto& guarded) { return textOf(guarded.first) != guarded.second; });
}

bool Sheet::saveTyped()
{
    if (saving())
        return true;
    if (!m_primary->isEnabled())
        return false;
    m_primary->click();
    return true;
}

void Sheet::guardText(QWidget* field)
{
    m_guarded.emplace_back(field, textOf(field));
}

void Sheet::addLeadingButton(QPushButton* button)
{
    m_buttons->insertWidget(0, button);
}

void Sheet::showError(const std::optional<QString>& error)
{
    ViewStyle::showLine(m_error, error);
}

// Without a field to type into, the window would hand the keys to the first button in the
// tab order, and a Space typed at once would press it.
void Sheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || focusWidget())
        return;
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (m_fields->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(this)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace ringlore
