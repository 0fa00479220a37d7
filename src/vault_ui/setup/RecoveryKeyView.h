#pragma once

#include <QWidget>

class QClipboard;
class QLabel;
class QPushButton;

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

class RecoveryKeyForm;

// The one showing of a new vault's recovery key. Return acts as "I saved it".
class RecoveryKeyView : public QWidget {
    Q_OBJECT

public:
    RecoveryKeyView(VaultStore& store, QClipboard& clipboard, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    // "I saved it": the key leaves the label before the store lets it go.
    void confirmSaved();

    RecoveryKeyForm* m_form;
    QLabel* m_key;
    QPushButton* m_copy;
    QPushButton* m_saved;
};

} // namespace ringlore::vaultui
