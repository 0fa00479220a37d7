/*
 * Builds a pane's top bar: a bold title over a secondary caption, laid out in a horizontal row.
 * addSearchField adds a clearable search field at the trailing side and binds Ctrl+F to focus it.
 */
#include "widgets/PaneHeader.h"

#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace ringlore {

PaneHeader::PaneHeader(const QString& title, QWidget* parent)
    : QWidget(parent), m_title(ViewStyle::plainLabel(title, this)),
      m_subtitle(ViewStyle::plainLabel({}, this))
{
    QFont font = ViewStyle::title3();
    font.setBold(true);
    m_title->setFont(font);
    m_title->setAccessibleName(title);
    m_subtitle->setFont(ViewStyle::caption());
    ViewStyle::setTextRole(m_subtitle, ViewStyle::TextRole::secondary);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 10);
    // The stretch factor lets the titles take the spare width, so a search field added later sits
    // at the trailing end.
    layout->addLayout(titles, 1);
}

void PaneHeader::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setAccessibleName(subtitle);
}

QLineEdit* PaneHeader::addSearchField(const QString& prompt)
{
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(prompt);
    field->setAccessibleName(prompt);
    field->setClearButtonEnabled(true);
    // About 28 average characters wide, so that the width follows the font size.
    field->setMinimumWidth(QFontMetrics(field->font()).averageCharWidth() * 28);
    // The constructor set a QHBoxLayout on this widget, so the cast holds.
    static_cast<QHBoxLayout*>(layout())->addWidget(field, 0, Qt::AlignVCenter);
    // Find reaches the search of the pane on screen; a hidden pane's field takes no keys.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), field);
    connect(find, &QShortcut::activated, field, [field] {
        field->setFocus(Qt::ShortcutFocusReason);
        // Selecting the existing query lets the next keystroke replace it.
        field->selectAll();
    });
    return field;
}

} // namespace ringlore
