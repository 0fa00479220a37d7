#pragma once

#include "widgets/Sheet.h"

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

private:
    void render();
    void chooseSaveLocation();

    ExportForm* m_form;
};

} // namespace ringlore::vaultui
