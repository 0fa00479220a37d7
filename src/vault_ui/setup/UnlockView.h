#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

class PresenceAvailability;
class UnlockForm;

// The locked screen. Return in the passphrase field tries the passphrase as it stands, even
// an empty one; elsewhere Return acts as "Unlock" when that is enabled.
class UnlockView : public QWidget {
    Q_OBJECT

public:
    UnlockView(VaultStore& store, const PresenceAvailability& presence, QWidget* parent = nullptr);
    ~UnlockView() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();

    UnlockForm* m_form;
    QLineEdit* m_passphrase;
    QLineEdit* m_recoveryKey;
    QLabel* m_status;
    QLabel* m_error;
    QPushButton* m_touchId;
    QPushButton* m_mode;
    QPushButton* m_unlock;
};

} // namespace ringlore::vaultui
