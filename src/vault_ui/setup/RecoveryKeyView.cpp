#include "vault_ui/setup/RecoveryKeyView.h"

#include "vault_ui/setup/RecoveryKeyForm.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

// The key in a monospaced face on a rounded, lightly filled field. It cannot be selected: a
// mouse selection would put it in the primary selection without the secret hint that Copy
// gives it.
QLabel* keyLabel(const QString& key, QWidget* parent)
{
    QLabel* label = ViewStyle::plainLabel(key, parent);
    label->setObjectName(QStringLiteral("recoveryKey"));
    label->setFont(ViewStyle::monospaced());
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAccessibleName(QStringLiteral("Recovery key"));
    label->setMargin(10);
    label->setWordWrap(true); // at its dashes, should a large font need it
    label->setStyleSheet(
        QStringLiteral("#recoveryKey { background: %1; border-radius: 8px; }")
            .arg(ViewStyle::quaternaryFill(label->palette()).name(QColor::HexArgb)));
    return label;
}

} // namespace

RecoveryKeyView::RecoveryKeyView(VaultStore& store, QClipboard& clipboard, QWidget* parent)
    : QWidget(parent), m_form(new RecoveryKeyForm(store, clipboard, this)),
      m_key(keyLabel(m_form->key(), this)), m_copy(new QPushButton(this)),
      m_saved(new QPushButton(QStringLiteral("I saved it"), this))
{
    QVBoxLayout* rows = ViewStyle::centredColumn(this, 460);
    QLabel* explanation = ViewStyle::styledLabel(
        QStringLiteral("This is shown once. Anyone with this key can open your vault, so store "
                       "it somewhere safe."),
        ViewStyle::callout());
    ViewStyle::setTextRole(explanation, ViewStyle::TextRole::secondary);
    m_saved->setDefault(true);
    setFocusProxy(m_saved);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_copy);
    buttons->addStretch();
    buttons->addWidget(m_saved);

    rows->addWidget(
        ViewStyle::styledLabel(QStringLiteral("Save your recovery key"), ViewStyle::title2()));
    rows->addWidget(explanation);
    rows->addWidget(m_key);
    rows->addLayout(buttons);

    connect(m_copy, &QPushButton::clicked, m_form, &RecoveryKeyForm::copyKey);
    connect(m_saved, &QPushButton::clicked, this, &RecoveryKeyView::confirmSaved);
    connect(m_form, &RecoveryKeyForm::changed, this, &RecoveryKeyView::render);
    // Sets Copy's first title, because the button is created without text.
    render();
}

void RecoveryKeyView::keyPressEvent(QKeyEvent* event)
{
    // Both Return and the keypad's Enter confirm here, ahead of QWidget's handling. Other keys
    // pass on to QWidget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirmSaved();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecoveryKeyView::confirmSaved()
{
    // The label is cleared first, so no widget still shows the text once the store drops the key.
    m_key->clear();
    m_form->confirmSaved();
}

void RecoveryKeyView::render()
{
    // Turns "Copy" into "Copied" after the first copy.
    m_copy->setText(m_form->copyTitle());
}

} // namespace ringlore::vaultui
