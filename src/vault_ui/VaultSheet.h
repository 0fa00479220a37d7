#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace ringlore::vaultui {

// The frame of the Private Space's sheets: a window-modal dialog of a fixed width, padded by
// 20, with the title in the headline font, the sheet's rows, and a button row that ends with
// "Cancel" and the primary button at the trailing edge. The primary button is the default
// action (Return); "Cancel" has no shortcut and only closes. The sheet deletes itself once
// closed.
class VaultSheet : public QDialog {
    Q_OBJECT

protected:
    VaultSheet(const QString& title, int width, int spacing, QWidget* parent);

    // Where the sheet adds its rows, between the title and the buttons.
    QVBoxLayout* rows() const { return m_rows; }
    // Puts a button at the leading end of the button row.
    void addLeadingButton(QPushButton* button);
    QPushButton* primary() const { return m_primary; }

private:
    QVBoxLayout* m_rows;
    QHBoxLayout* m_buttons;
    QPushButton* m_primary;
};

} // namespace ringlore::vaultui
