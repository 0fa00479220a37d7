#include "ui/settings/ContactsSourceDialog.h"

#include <QFileDialog>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace ringlore {

QCoro::Task<std::optional<QString>> chooseContactsSource(QPointer<QWidget> parent)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Choose Contacts"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("vCard files (*.vcf)"));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

} // namespace ringlore
