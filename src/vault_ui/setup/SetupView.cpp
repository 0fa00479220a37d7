/*
 * Builds the create-vault screen: two masked passphrase fields feed a SetupForm as they are
 * edited, and the form decides the error line, the button's text and whether the button is
 * enabled. Every form change calls render(), which copies that state back into the widgets, so the
 * view keeps no state of its own. Clicking the button, or pressing Return in the confirmation
 * field, starts the form's createVault task detached.
 */
#include "vault_ui/setup/SetupView.h"

#include "platform/RunDetached.h"
#include "vault_ui/VaultUiLog.h"
#include "vault_ui/setup/SetupForm.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

// Masks the typed text; the placeholder also serves as the accessible name, since the field has no
// visible label.
QLineEdit* secureField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace

SetupView::SetupView(VaultStore& store, QWidget* parent)
    : QWidget(parent), m_form(new SetupForm(store, this)),
      m_passphrase(secureField(QStringLiteral("Passphrase (min 6 characters)"), this)),
      m_confirm(secureField(QStringLiteral("Confirm passphrase"), this)),
      m_error(ViewStyle::errorLabel(this)),
      m_create(new QPushButton(QStringLiteral("Create Vault"), this))
{
    // Every row below goes into this single column, whose width is capped at 420.
    QVBoxLayout* rows = ViewStyle::centredColumn(this, 420);
    QLabel* explanation =
        ViewStyle::styledLabel(QStringLiteral("Everything here is encrypted on this Mac with "
                                              "your passphrase. It is never synced or sent "
                                              "anywhere."),
                               ViewStyle::callout());
    ViewStyle::setTextRole(explanation, ViewStyle::TextRole::secondary);
    // As the default button it is the one Return activates when the focused widget does not handle
    // the key itself.
    m_create->setDefault(true);

    rows->addWidget(
        ViewStyle::styledLabel(QStringLiteral("Create Private Space"), ViewStyle::title2()));
    rows->addWidget(explanation);
    rows->addWidget(m_passphrase);
    rows->addWidget(m_confirm);
    rows->addWidget(m_error);
    rows->addWidget(m_create, 0, Qt::AlignLeft);
    // Focusing the view, for example when it is shown, puts the cursor in the passphrase field.
    setFocusProxy(m_passphrase);

    // textEdited fires only for user edits, so the clear() calls in the destructor do not reach
    // the form.
    connect(m_passphrase, &QLineEdit::textEdited, m_form, &SetupForm::setPassphrase);
    connect(m_confirm, &QLineEdit::textEdited, m_form, &SetupForm::setConfirm);
    // A click does nothing while the button is disabled.
    connect(m_confirm, &QLineEdit::returnPressed, m_create, &QPushButton::click);
    // The vault is made off the main thread; the form holds nothing of the view meanwhile.
    connect(m_create, &QPushButton::clicked, m_form,
            [this] { runDetached(m_form->createVault(), lcVaultUi); });
    // render() runs once now so the button and error line match the form's state before the first
    // change arrives.
    connect(m_form, &SetupForm::changed, this, &SetupView::render);
    render();
}

// The fields let go of the passphrases first, so that the form overwrites them as it goes.
SetupView::~SetupView()
{
    m_passphrase->clear();
    m_confirm->clear();
}

// Every value comes from the form on each call, so calling it repeatedly or out of turn always
// shows the current state.
void SetupView::render()
{
    ViewStyle::showLine(m_error, m_form->error());
    m_create->setText(m_form->createTitle());
    m_create->setAccessibleName(m_form->createTitle());
    m_create->setEnabled(m_form->canCreate());
}

} // namespace ringlore::vaultui
