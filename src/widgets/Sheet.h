#pragma once

#include <QDialog>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ringlore {

// The frame every sheet shares: a window-modal dialog of a fixed width over its parent's
// window, padded by 20, with the title in the headline font, the sheet's rows, an error line
// in red that keeps its room while empty, and a button row that ends with "Cancel" and the
// primary button at the trailing edge. The sheet deletes itself once closed.
//
// Keys: the sheet opens with the cursor in its first field, unless it gave the focus to
// another itself. Return in a one-line field and Ctrl+Return anywhere (a multi-line field
// keeps Return for its line breaks) press the primary button while it is enabled; Escape
// cancels. No button takes the focus on its own, so Space, and Return on a button, press only
// a button the user moved to.
class Sheet : public QDialog {
    Q_OBJECT

public:
    ~Sheet() override;
    void setVisible(bool visible) override;

protected:
    Sheet(const QString& title, int width, int spacing, QWidget* parent);

    // Where the sheet adds its rows, between the title and the error line.
    QVBoxLayout* rows() const { return m_rows; }
    // Puts a button at the leading end of the button row.
    void addLeadingButton(QPushButton* button);
    QPushButton* primary() const { return m_primary; }
    // Shows the error under the rows, or takes it away.
    void showError(const std::optional<QString>& error);

    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_fields;
    QVBoxLayout* m_rows;
    QLabel* m_error;
    QHBoxLayout* m_buttons;
    QPushButton* m_cancel;
    QPushButton* m_primary;
};

} // namespace ringlore
