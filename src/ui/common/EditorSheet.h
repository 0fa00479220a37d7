#pragma once

#include "ui/common/EditorForm.h"

#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ringlore {

// The sheet form the editors share: a window-modal dialog over parent's window, a fixed
// width, padded 20, with the header in the headline font, the editor's fields, the error in
// red, and Cancel then Save at the trailing edge. Save is the default action (Return in a
// one-line field; Ctrl+Return anywhere, multi-line fields included, where Return inserts a
// line) and reads "Saving…" while a save runs. Cancel closes at once and writes nothing; a
// running save goes on without the sheet. The sheet deletes itself once closed.
class EditorSheet : public QDialog {
    Q_OBJECT

protected:
    // Takes form over as a child: it lives as long as the sheet.
    EditorSheet(EditorForm* form, const QString& header, int width, int spacing, QWidget* parent);

    // Where the editor adds its fields, between the header and the error line.
    QVBoxLayout* fields() const { return m_fields; }
    // Adds a picker after its label, showing the choice whose value is current; its
    // accessible name is the label. onChosen gets the value of each new choice.
    QComboBox* addPicker(const QString& label, const QList<EditorForm::Choice>& choices,
                         const QString& current, std::function<void(const QString&)> onChosen);

private:
    void render();
    void save();

    EditorForm& m_form;
    QVBoxLayout* m_fields;
    QLabel* m_error;
    QPushButton* m_save;
};

} // namespace ringlore
