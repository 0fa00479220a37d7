#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace ringlore::vaultui::BackupFileDialogs {

// The file name the save dialog proposes.
inline const QString defaultFileName = QStringLiteral("Ringlore-PrivateSpace.rlvault");

// A window-modal picker of one existing backup file (".rlvault"), starting in the user's
// home folder; deleted once closed.
QFileDialog* openDialog(QWidget* parent);
// A window-modal save dialog for a backup file, proposing defaultFileName in the user's home
// folder and adding the extension when the user leaves it out; deleted once closed.
QFileDialog* saveDialog(QWidget* parent);

} // namespace ringlore::vaultui::BackupFileDialogs
