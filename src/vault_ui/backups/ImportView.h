#pragma once

#include "vault_ui/backups/ImportForm.h"
#include "widgets/Sheet.h"

class QLineEdit;
class QPushButton;

namespace ringlore::vaultui {

// The sheet that imports a picked backup file with its passphrase or recovery key.
class ImportView : public Sheet {
    Q_OBJECT

public:
    ImportView(VaultStore& store, const QString& path, ImportForm::OnDone onDone, QWidget* parent);
    ~ImportView() override;

private:
    void render();

    ImportForm* m_form;
    QLineEdit* m_secret;
    QPushButton* m_mode;
};

} // namespace ringlore::vaultui
