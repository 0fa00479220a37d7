#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {

// A file dialog that takes a vCard file or a folder of them: Choose on a selected folder
// takes the folder instead of opening it.
class ContactsSourceDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit ContactsSourceDialog(QWidget* parent = nullptr);

    void accept() override;
};

// Asks the user, in a dialog modal to parent's window, for the vCard file or folder that
// names numbers; std::nullopt when cancelled.
QCoro::Task<std::optional<QString>> chooseContactsSource(QPointer<QWidget> parent);

} // namespace ringlore
