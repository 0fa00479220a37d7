/*
 * Presents the locked screen. A passphrase field and a recovery-key field share one slot, and only
 * the one for the form's current mode is visible, with Touch ID, mode and Unlock buttons beneath
 * them. Edits and clicks go to an UnlockForm; its changed() signal calls render(), which rebuilds
 * the visibility, texts, enabled states and focus from the form. Return is handled in
 * keyPressEvent rather than by the default button, so that the passphrase field can try an unlock
 * even when the Unlock button is disabled.
 */
#include "vault_ui/setup/UnlockView.h"

#include "platform/RunDetached.h"
#include "vault_ui/VaultUiLog.h"
#include "vault_ui/setup/UnlockForm.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

// The placeholder doubles as the accessible name; the recovery key is shown in clear text, not
// masked.
QLineEdit* field(const QString& placeholder, QLineEdit::EchoMode echo, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(echo);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace

// Each button's label here is replaced by render() before the view is first shown.
UnlockView::UnlockView(VaultStore& store, const PresenceAvailability& presence, QWidget* parent)
    : QWidget(parent), m_form(new UnlockForm(store, presence, this)),
      m_passphrase(field(QStringLiteral("Passphrase"), QLineEdit::Password, this)),
      m_recoveryKey(field(QStringLiteral("Recovery key"), QLineEdit::Normal, this)),
      m_status(ViewStyle::captionLine(QStringLiteral("Status"), this)),
      m_error(ViewStyle::errorLabel(this)),
      m_touchId(new QPushButton(QStringLiteral("Unlock with Touch ID"), this)),
      m_mode(new QPushButton(this)), m_unlock(new QPushButton(QStringLiteral("Unlock"), this))
{
    QVBoxLayout* rows = ViewStyle::centredColumn(this, 420);
    m_unlock->setDefault(true);
    // The stretch pushes the mode button to the leading edge and Unlock to the trailing edge.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_mode);
    buttons->addStretch();
    buttons->addWidget(m_unlock);

    rows->addWidget(
        ViewStyle::styledLabel(QStringLiteral("Private Space is locked"), ViewStyle::title2()));
    rows->addWidget(m_passphrase);
    rows->addWidget(m_recoveryKey);
    rows->addWidget(m_status);
    rows->addWidget(m_error);
    rows->addWidget(m_touchId, 0, Qt::AlignLeft);
    rows->addLayout(buttons);

    connect(m_passphrase, &QLineEdit::textEdited, m_form, &UnlockForm::setPassphrase);
    connect(m_recoveryKey, &QLineEdit::textEdited, m_form, &UnlockForm::setRecoveryKey);
    // Unlocks run off the main thread; the form holds nothing of the view meanwhile.
    connect(m_touchId, &QPushButton::clicked, m_form,
            [this] { runDetached(m_form->unlockWithTouchId(), lcVaultUi); });
    // Toggling emits changed(), so render() swaps the visible field right away.
    connect(m_mode, &QPushButton::clicked, m_form, &UnlockForm::toggleRecoveryMode);
    connect(m_unlock, &QPushButton::clicked, m_form,
            [this] { runDetached(m_form->unlock(), lcVaultUi); });
    // Store, presence and timer signals all arrive through this one connection.
    connect(m_form, &UnlockForm::changed, this, &UnlockView::render);
    render();
}

// The fields let go of the typed texts first, so that the form overwrites them as it goes.
UnlockView::~UnlockView()
{
    m_passphrase->clear();
    m_recoveryKey->clear();
}

void UnlockView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // In the passphrase field Return unlocks even when the field is empty; anywhere else it
    // unlocks only while canUnlock() holds. While an unlock runs, unlock() returns at once either
    // way.
    if (focusWidget() == m_passphrase || m_form->canUnlock())
        runDetached(m_form->unlock(), lcVaultUi);
}

void UnlockView::render()
{
    const bool recovery = m_form->useRecovery();
    QLineEdit* shown = recovery ? m_recoveryKey : m_passphrase;
    // Read before hiding, since hiding the focused field moves the focus elsewhere and the switch
    // would otherwise lose it.
    const bool hadFocus = m_passphrase->hasFocus() || m_recoveryKey->hasFocus();
    m_passphrase->setVisible(!recovery);
    m_recoveryKey->setVisible(recovery);
    // The proxy follows the mode, so later focus calls on the view land in whichever field is
    // visible.
    setFocusProxy(shown);
    if (hadFocus)
        shown->setFocus();
    ViewStyle::showLine(m_status, m_form->status());
    ViewStyle::showLine(m_error, m_form->error());
    m_touchId->setVisible(m_form->offersTouchId());
    // The Touch ID button stays visible during an unlock but cannot start a second one.
    m_touchId->setEnabled(!m_form->busy());
    m_mode->setText(m_form->modeTitle());
    m_unlock->setText(m_form->unlockTitle());
    m_unlock->setAccessibleName(m_form->unlockTitle());
    m_unlock->setEnabled(m_form->canUnlock());
}

} // namespace ringlore::vaultui
