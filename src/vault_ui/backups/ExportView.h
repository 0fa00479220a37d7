#pragma once

#include "widgets/Sheet.h"

class QLineEdit;

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

class ExportForm;

// The sheet that seals a backup under a new passphrase and saves it where the user chooses.
class ExportView : public Sheet {
    Q_OBJECT

public:
    ExportView(VaultStore& store, QWidget* parent);
    ~ExportView() override;

private:
    void render();
    void chooseSaveLocation();

    ExportForm* m_form;
    QLineEdit* m_secret;
    QLineEdit* m_confirm;
};

} // namespace ringlore::vaultui
