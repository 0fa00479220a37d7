#pragma once

#include "ui/common/EditorForm.h"
#include "widgets/Sheet.h"

#include <QList>
#include <functional>

class QComboBox;
class QVBoxLayout;

namespace ringlore {

// The sheet form the editors share, on the common sheet frame: the header, the editor's
// fields, the error, and Cancel then Save. Save reads "Saving…" while a save runs. Cancel
// closes at once and writes nothing; a running save goes on without the sheet.
class EditorSheet : public Sheet {
    Q_OBJECT

protected:
    // Takes form over as a child: it lives as long as the sheet.
    EditorSheet(EditorForm* form, const QString& header, int width, int spacing, QWidget* parent);

    // Where the editor adds its fields, between the header and the error line.
    QVBoxLayout* fields() const { return rows(); }
    // Adds a picker after its label, showing the choice whose value is current; its
    // accessible name is the label. onChosen gets the value of each new choice.
    QComboBox* addPicker(const QString& label, const QList<EditorForm::Choice>& choices,
                         const QString& current, std::function<void(const QString&)> onChosen);
    bool saving() const override;
    std::optional<QString> saveRefusal() const override;

private:
    void render();
    void save();

    EditorForm& m_form;
};

} // namespace ringlore
