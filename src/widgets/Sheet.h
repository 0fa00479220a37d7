#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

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
//
// Quitting asks before it drops what was typed: a sheet knows whether its fields of free text
// hold other text than they opened with, and saves it when asked as its primary button does.
class Sheet : public QDialog {
    Q_OBJECT

public:
    ~Sheet() override;
    void setVisible(bool visible) override;

    // Text typed into a field of free text that no save took yet.
    bool holdsUnsavedText() const;
    // Saves as the primary button does, or lets a save under way go on: the sheet closes once
    // it saved, or stays, says why and signals saveRefused. False when what is typed cannot be
    // saved as it stands.
    bool saveTyped();
    // Why the primary button would not save what is typed as it stands, in a sentence;
    // nothing when it would.
    virtual std::optional<QString> saveRefusal() const { return std::nullopt; }

signals:
    // A save ended and the sheet stays: it shows why.
    void saveRefused();

protected:
    Sheet(const QString& title, int width, int spacing, QWidget* parent);

    // Where the sheet adds its rows, between the title and the error line.
    QVBoxLayout* rows() const { return m_rows; }
    // Puts a button at the leading end of the button row.
    void addLeadingButton(QPushButton* button);
    QPushButton* primary() const { return m_primary; }
    // Shows the error under the rows, or takes it away.
    void showError(const std::optional<QString>& error);
    // A field of free text (a line or a text edit) of the sheet, holding the text it opens with.
    void guardText(QWidget* field);
    // Whether a save the primary button started still runs.
    virtual bool saving() const { return false; }

    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_fields;
    QVBoxLayout* m_rows;
    QLabel* m_error;
    QHBoxLayout* m_buttons;
    QPushButton* m_cancel;
    QPushButton* m_primary;
    std::vector<std::pair<QWidget*, QString>> m_guarded; // each field with its opening text
};

} // namespace ringlore
