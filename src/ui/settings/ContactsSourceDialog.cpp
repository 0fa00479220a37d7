/*
 * A file dialog for choosing a contacts source that accepts either one vCard file or one folder.
 * chooseContactsSource opens it without blocking and awaits its finished signal.
 */
#include "ui/settings/ContactsSourceDialog.h"

#include <QFileInfo>
#include <qcoro/qcorosignal.h>

namespace ringlore {

ContactsSourceDialog::ContactsSourceDialog(QWidget* parent)
    : QFileDialog(parent, QStringLiteral("Choose Contacts"))
{
    // The platform's own dialogs choose files or folders, never either.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters({QStringLiteral("vCard files (*.vcf)"), QStringLiteral("All files (*)")});
    setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    setAccessibleName(windowTitle());
    setAccessibleDescription(QStringLiteral("Choose a vCard file, or a folder of vCard files, "
                                            "whose names Ringlore shows for numbers."));
}

// A single selected folder ends the dialog as accepted through QDialog::accept, bypassing the file
// dialog's own accept. Anything else follows the file dialog's normal rules.
void ContactsSourceDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.size() == 1 && QFileInfo(files.constFirst()).isDir()) {
        QDialog::accept();
        return;
    }
    QFileDialog::accept();
}

QCoro::Task<std::optional<QString>> chooseContactsSource(QPointer<QWidget> parent)
{
    QPointer<ContactsSourceDialog> dialog = new ContactsSourceDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // The QPointer is checked after the wait because the dialog deletes itself on close. A
    // rejected dialog, or one with no selection, yields nullopt.
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

} // namespace ringlore
