/*
 * Builds the import sheet for one picked file: its name, an explanation, one secret field and a
 * leading button that switches between passphrase and recovery key. User edits and clicks go to an
 * ImportForm. Its changed signal redraws the whole sheet through render, and dismissRequested
 * accepts it.
 */
#include "vault_ui/backups/ImportView.h"

#include "platform/RunDetached.h"
#include "vault_ui/VaultUiLog.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

constexpr int sheetWidth = 460;
constexpr int spacing = 14;

// The file's name on one line, cut at the end when it is too long for the sheet.
QLabel* fileNameLabel(const QString& name, QWidget* parent)
{
    QLabel* label = ViewStyle::plainLabel(QString(), parent);
    label->setFont(ViewStyle::caption());
    ViewStyle::setTextRole(label, ViewStyle::TextRole::secondary);
    // The name is cut to fit 460 − 40 = 420 pixels in the caption font; the tooltip and the
    // accessible name keep it whole.
    label->setText(QFontMetrics(label->font()).elidedText(name, Qt::ElideRight, sheetWidth - 40));
    label->setToolTip(ViewStyle::asWritten(name));
    label->setAccessibleName(name);
    return label;
}

} // namespace

ImportView::ImportView(VaultStore& store, const QString& path, ImportForm::OnDone onDone,
                       QWidget* parent)
    : Sheet(QStringLiteral("Import iPhone backup"), sheetWidth, spacing, parent),
      m_form(new ImportForm(store, path, std::move(onDone), this)), m_secret(new QLineEdit),
      m_mode(new QPushButton)
{
    QLabel* explanation = ViewStyle::styledLabel(
        QStringLiteral("Enter the Private Space passphrase (or recovery key) used when this "
                       "backup was exported on your iPhone."),
        ViewStyle::callout());
    ViewStyle::setTextRole(explanation, ViewStyle::TextRole::secondary);

    rows()->addWidget(fileNameLabel(m_form->fileName(), this));
    rows()->addWidget(explanation);
    rows()->addWidget(m_secret);
    addLeadingButton(m_mode);

    connect(m_secret, &QLineEdit::textEdited, m_form, &ImportForm::setSecret);
    connect(m_mode, &QPushButton::clicked, m_form, &ImportForm::toggleRecoveryMode);
    // The import runs off the main thread; the form guards against the sheet going first.
    connect(primary(), &QPushButton::clicked, m_form, [this] {
        if (m_form->canImport())
            runDetached(m_form->runImport(), lcVaultUi);
    });
    connect(m_form, &ImportForm::changed, this, &ImportView::render);
    connect(m_form, &ImportForm::dismissRequested, this, &QDialog::accept);
    render();
}

// The field lets go of the secret first, so that the form overwrites it as it goes.
ImportView::~ImportView()
{
    // Clearing the field lets go of its copy of the secret; clear() does not emit textEdited, so
    // the form is not told.
    m_secret->clear();
}

void ImportView::render()
{
    const QString placeholder =
        m_form->isRecovery() ? QStringLiteral("Recovery key") : QStringLiteral("Passphrase");
    // A recovery key is shown as typed, while a passphrase stays masked.
    m_secret->setEchoMode(m_form->isRecovery() ? QLineEdit::Normal : QLineEdit::Password);
    m_secret->setPlaceholderText(placeholder);
    // The placeholder doubles as the accessible name and changes with the mode.
    m_secret->setAccessibleName(placeholder);
    showError(m_form->error());
    m_mode->setText(m_form->modeTitle());
    primary()->setText(m_form->importTitle());
    // The accessible name follows the title, so the busy state ("Importing…") is announced too.
    primary()->setAccessibleName(m_form->importTitle());
    primary()->setEnabled(m_form->canImport());
}

} // namespace ringlore::vaultui
