#pragma once

#include "vault_ui/backups/ExportForm.h"
#include "widgets/Sheet.h"

class QLineEdit;

namespace ringlore::vaultui {

// The sheet that seals a backup under a new passphrase and saves it where the user chooses.
class ExportView : public Sheet {
    Q_OBJECT

public:
    ExportView(VaultStore& store, ExportForm::OnUnconfirmed onUnconfirmed, QWidget* parent);
    ~ExportView() override;

private:
    void render();
    void chooseSaveLocation();

    ExportForm* m_form;
    QLineEdit* m_secret;
    QLineEdit* m_confirm;
};

} // namespace ringlore::vaultui
