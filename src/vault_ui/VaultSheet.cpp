/*
 * Builds the sheet frame: a fixed-width column holding the heading, the subclass's rows and a
 * button row, padded all round, with the dialog sized to its content.
 */
#include "vault_ui/VaultSheet.h"

#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

constexpr int padding = 20;

} // namespace

VaultSheet::VaultSheet(const QString& title, int width, int spacing, QWidget* parent)
    : QDialog(parent), m_rows(new QVBoxLayout), m_buttons(new QHBoxLayout),
      m_primary(new QPushButton)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);

    // The column has the fixed width; the sheet takes its height from the column's content.
    auto* column = new QWidget(this);
    // The column is narrower by the padding on both sides, so the whole sheet is `width` wide:
    // with a width of 420, the column is 380.
    column->setFixedWidth(width - 2 * padding);
    QLabel* heading = ViewStyle::styledLabel(title, ViewStyle::headline(), column);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), column);
    // Cancel is not auto-default, so Return never triggers it while it has focus; the primary
    // button stays the default.
    cancel->setAutoDefault(false);
    m_buttons->addStretch();
    m_buttons->addWidget(cancel);
    m_buttons->addWidget(m_primary);
    m_primary->setDefault(true);

    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(spacing);
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(spacing);
    content->addWidget(heading);
    content->addLayout(m_rows);
    content->addLayout(m_buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // SetFixedSize makes the dialog take the layout's size hint and stops it being resized, so its
    // height follows the rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(column);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void VaultSheet::addLeadingButton(QPushButton* button)
{
    button->setAutoDefault(false);
    // Index 0 puts the button before the stretch, at the leading end. It is not auto-default
    // either, so it never takes Return.
    m_buttons->insertWidget(0, button);
}

} // namespace ringlore::vaultui
