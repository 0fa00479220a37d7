/*
 * Builds a centred empty-state panel (symbol, bold title, optional description and a hidden
 * button) and fills it from a ContentUnavailable through setContent. The constructor fixes fonts,
 * alignment and layout once, and setContent can be called again to swap the symbol, texts and
 * accessibility strings.
 */
#include "ui/ContentUnavailableView.h"

#include "ui/SymbolIcons.h"
#include "ui/ViewStyle.h"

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
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setMaximumWidth(420);
    ViewStyle::setTextColour(m_description, ViewStyle::secondaryText());
    m_symbol->setAlignment(Qt::AlignCenter);
    m_button->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    // The stretches before the symbol and after the button split spare height evenly, keeping the
    // group vertically centred.
    layout->addStretch();
    layout->addWidget(m_symbol);
    layout->addSpacing(4);
    layout->addWidget(m_title);
    layout->addWidget(m_description, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void ContentUnavailableView::setContent(const ContentUnavailable& content)
{
    // The pixmap is drawn at 44 pixels for the device pixel ratio in effect at the time of this
    // call.
    m_symbol->setPixmap(
        Symbols::tinted(content.symbol, ViewStyle::secondaryText(), 44, devicePixelRatioF()));
    m_title->setText(content.title);
    m_description->setText(content.description);
    // Hiding an empty description means its label takes no space in the box layout.
    m_description->setVisible(!content.description.isEmpty());
    setAccessibleName(content.title);
    setAccessibleDescription(content.description);
}

} // namespace ringlore
