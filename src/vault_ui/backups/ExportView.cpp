/*
 * Lays out the export sheet: two masked passphrase fields feed an ExportForm, and the primary
 * button starts its export. The form answers through signals. changed redraws the error and the
 * button, saveLocationRequested opens the save dialog, and dismissRequested accepts the sheet. The
 * chosen path goes back to the form through saveLocationChosen.
 */
#include "vault_ui/backups/ExportView.h"

#include "platform/RunDetached.h"
#include "vault_ui/VaultUiLog.h"
#include "vault_ui/backups/BackupFileDialogs.h"
#include "vault_ui/backups/ExportForm.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

// The placeholder is also the accessible name, since no label sits beside the field.
QLineEdit* secureField(const QString& placeholder)
{
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace

ExportView::ExportView(VaultStore& store, ExportForm::OnUnconfirmed onUnconfirmed, QWidget* parent)
    : Sheet(QStringLiteral("Export backup"), 460, 14, parent),
      m_form(new ExportForm(store, std::move(onUnconfirmed), this)),
      m_secret(secureField(QStringLiteral("Passphrase (min 6 characters)"))),
      m_confirm(secureField(QStringLiteral("Confirm passphrase")))
{
    // Our own text: the file type is shown as inline code.
    auto* explanation = new QLabel(
        QStringLiteral("Choose a passphrase to seal the <code>.rlvault</code> file. Restore it on "
                       "your iPhone with the same passphrase."));
    // Screen readers would read the markup, so the accessible name repeats the text without the
    // code tags.
    explanation->setTextFormat(Qt::RichText);
    explanation->setAccessibleName(QStringLiteral("Choose a passphrase to seal the .rlvault file. "
                                                  "Restore it on your iPhone with the same "
                                                  "passphrase."));
    explanation->setFont(ViewStyle::callout());
    explanation->setWordWrap(true);
    ViewStyle::setTextRole(explanation, ViewStyle::TextRole::secondary);

    rows()->addWidget(explanation);
    rows()->addWidget(m_secret);
    rows()->addWidget(m_confirm);

    // textEdited fires only on user edits, so the clear() calls in the destructor do not reach the
    // form.
    connect(m_secret, &QLineEdit::textEdited, m_form, &ExportForm::setSecret);
    connect(m_confirm, &QLineEdit::textEdited, m_form, &ExportForm::setConfirm);
    // The backup is sealed off the main thread; the form guards against the sheet going first.
    connect(primary(), &QPushButton::clicked, m_form, [this] {
        // Checked again at the click, so an export never starts while the form would refuse it,
        // even if the button's state lags behind.
        if (m_form->canExport())
            runDetached(m_form->runExport(), lcVaultUi);
    });
    connect(m_form, &ExportForm::changed, this, &ExportView::render);
    connect(m_form, &ExportForm::saveLocationRequested, this, &ExportView::chooseSaveLocation);
    connect(m_form, &ExportForm::dismissRequested, this, &QDialog::accept);
    render();
}

// The fields let go of the passphrases first, so that the form overwrites them as it goes.
ExportView::~ExportView()
{
    m_secret->clear();
    m_confirm->clear();
}

void ExportView::render()
{
    showError(m_form->error());
    primary()->setText(m_form->exportTitle());
    // The button is enabled only for a passphrase of at least 6 characters, an equal confirmation
    // and no export running.
    primary()->setEnabled(m_form->canExport());
}

void ExportView::chooseSaveLocation()
{
    QFileDialog* dialog = BackupFileDialogs::saveDialog(this);
    // The dialog runs after open() returns, so the form is reached only through a guarded pointer.
    QPointer<ExportForm> form(m_form);
    connect(dialog, &QFileDialog::finished, dialog, [dialog, form](int result) {
        const QStringList chosen = dialog->selectedFiles();
        std::optional<QString> path;
        // A rejected dialog, no selection or an empty name all become nullopt, which the form
        // treats as a cancel: it drops the sealed backup and clears busy.
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            path = chosen.first();
        if (form)
            runDetached(form->saveLocationChosen(path), lcVaultUi);
    });
    // open() returns at once; the answer arrives only through finished.
    dialog->open();
}

} // namespace ringlore::vaultui
