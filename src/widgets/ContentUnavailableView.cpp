/*
 * Shows an empty state: a tinted symbol, a bold title and a secondary description, stacked in a
 * column capped at 420 pixels and centred both ways. setContent stores the symbol name so that
 * drawSymbol() can tint it again whenever the palette changes, and it hides the description when
 * that text is empty. The button starts hidden.
 */
#include "widgets/ContentUnavailableView.h"

#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore {

ContentUnavailableView::ContentUnavailableView(QWidget* parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_title(ViewStyle::plainLabel({}, this)),
      m_description(ViewStyle::plainLabel({}, this)), m_button(new QPushButton(this))
{
    QFont title = ViewStyle::title3();
    title.setBold(true);
    m_title->setFont(title);
    // Word wrapping lets long titles break across lines inside the width cap instead of widening
    // the column.
    for (QLabel* label : {m_symbol, m_title, m_description}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    ViewStyle::setTextRole(m_description, ViewStyle::TextRole::secondary);
    m_button->hide();

    // The texts keep to a readable width, centred in whatever room the pane has.
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    auto* texts = new QVBoxLayout(column);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(8);
    texts->addWidget(m_symbol);
    texts->addSpacing(4);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    texts->addSpacing(6);
    texts->addWidget(m_button, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The 1:100 stretch lets the column take nearly all the width up to its 420 cap, and the side
    // stretches then split whatever is left, which keeps it centred.
    row->addWidget(column, 100);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    // The stretches above and below centre the row vertically.
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch();
}

void ContentUnavailableView::setContent(const ContentUnavailable& content)
{
    m_symbolName = content.symbol;
    drawSymbol();
    m_title->setText(content.title);
    m_description->setText(content.description);
    // An empty description is hidden so that it leaves no blank gap above the button.
    m_description->setVisible(!content.description.isEmpty());
    setAccessibleName(content.title);
    setAccessibleDescription(content.description);
}

void ContentUnavailableView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbol is a pixmap tinted with the secondary text color, so it has to be drawn again
    // whenever the palette changes, for example on a theme switch.
    if (event->type() == QEvent::PaletteChange)
        drawSymbol();
}

void ContentUnavailableView::drawSymbol()
{
    if (m_symbolName.isEmpty())
        return;
    const QColor color = ViewStyle::textColor(ViewStyle::TextRole::secondary, palette());
    // Drawn 44 pixels across, at the screen's pixel ratio so that it stays sharp on high-density
    // displays.
    m_symbol->setPixmap(Symbols::tinted(m_symbolName, color, 44, devicePixelRatioF()));
}

} // namespace ringlore
