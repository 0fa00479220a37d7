/*
 * Builds the create-vault screen. Two masked fields pass what the user types to a SetupForm, and
 * the form's changed() signal redraws the error line and the Create button from the form's state.
 * The view keeps no state of its own: the form decides what is shown and whether creating is
 * allowed.
 */
#include "vault_ui/SetupView.h"

#include "vault_ui/SetupForm.h"
#include "vault_ui/VaultStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

QLineEdit* secureField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    // Masks what is typed, and uses the placeholder as the accessible name because the field has
    // no visible label.
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace

SetupView::SetupView(VaultStore& store, QWidget* parent)
    : QWidget(parent), m_form(new SetupForm(store, this)), m_error(VaultStyle::errorLabel(this)),
      m_create(new QPushButton(QStringLiteral("Create Vault"), this))
{
    QVBoxLayout* rows = VaultStyle::centredColumn(this, 420);
    QLabel* explanation =
        VaultStyle::styledLabel(QStringLiteral("Everything here is encrypted on this Mac with "
                                               "your passphrase. It is never synced or sent "
                                               "anywhere."),
                                VaultStyle::callout());
    VaultStyle::setTextColour(explanation, VaultStyle::secondaryText());
    QLineEdit* passphrase = secureField(QStringLiteral("Passphrase (min 6 characters)"), this);
    QLineEdit* confirm = secureField(QStringLiteral("Confirm passphrase"), this);

    rows->addWidget(
        VaultStyle::styledLabel(QStringLiteral("Create Private Space"), VaultStyle::title2()));
    rows->addWidget(explanation);
    rows->addWidget(passphrase);
    rows->addWidget(confirm);
    rows->addWidget(m_error);
    rows->addWidget(m_create, 0, Qt::AlignLeft);
    // Focus given to the view goes to the passphrase field.
    setFocusProxy(passphrase);

    // textEdited, not textChanged, so only what the user types reaches the form, not text set by
    // code.
    connect(passphrase, &QLineEdit::textEdited, m_form, &SetupForm::setPassphrase);
    connect(confirm, &QLineEdit::textEdited, m_form, &SetupForm::setConfirm);
    connect(m_create, &QPushButton::clicked, m_form, &SetupForm::createVault);
    connect(m_form, &SetupForm::changed, this, &SetupView::render);
    // Draws the form's first state before it has emitted changed().
    render();
}

void SetupView::render()
{
    VaultStyle::showError(m_error, m_form->error());
    m_create->setEnabled(m_form->canCreate());
}

} // namespace ringlore::vaultui
