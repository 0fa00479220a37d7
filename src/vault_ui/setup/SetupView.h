#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

class SetupForm;

// The create form shown while no vault exists. Return in the confirmation field acts as
// "Create Vault" when that is enabled.
class SetupView : public QWidget {
    Q_OBJECT

public:
    explicit SetupView(VaultStore& store, QWidget* parent = nullptr);
    ~SetupView() override;

private:
    void render();

    SetupForm* m_form;
    QLineEdit* m_passphrase;
    QLineEdit* m_confirm;
    QLabel* m_error;
    QPushButton* m_create;
};

} // namespace ringlore::vaultui
