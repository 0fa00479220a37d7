/*
 * Builds the backup file dialogs: a shared base fixes the parent, the home starting folder, window
 * modality, deletion on close and the ".rlvault" filter, and openDialog and saveDialog add the
 * open or save mode on top.
 */
#include "vault_ui/backups/BackupFileDialogs.h"

#include "platform/Paths.h"

#include <QFileDialog>

namespace ringlore::vaultui::BackupFileDialogs {

namespace {

QFileDialog* backupDialog(QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, QString(), Paths::home());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The filter only narrows what the dialog lists; the open dialog itself does not check a
    // picked file's extension.
    dialog->setNameFilter(QStringLiteral("Private Space backup (*.rlvault)"));
    return dialog;
}

} // namespace

QFileDialog* openDialog(QWidget* parent)
{
    QFileDialog* dialog = backupDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

QFileDialog* saveDialog(QWidget* parent)
{
    QFileDialog* dialog = backupDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // When the typed name has no extension, the save dialog adds ".rlvault".
    dialog->setDefaultSuffix(QStringLiteral("rlvault"));
    dialog->selectFile(defaultFileName);
    return dialog;
}

} // namespace ringlore::vaultui::BackupFileDialogs
