#pragma once

#include "vault_ui/VaultSheet.h"

class QLabel;

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

class ExportForm;

// The sheet that seals a backup under a new passphrase and saves it where the user chooses.
class ExportView : public VaultSheet {
    Q_OBJECT

public:
    ExportView(VaultStore& store, QWidget* parent);

private:
    void render();
    void chooseSaveLocation();

    ExportForm* m_form;
    QLabel* m_error;
};

} // namespace ringlore::vaultui
