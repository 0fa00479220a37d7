/*
 * Connects an EditorForm to the sheet frame. Save starts the form's save, and every form change
 * re-renders the button text, its enabled state and the error. A successful save accepts the
 * dialog, and a refused one is forwarded as the sheet's saveRefused. Pickers built here pass each
 * new choice back through a callback.
 */
#include "ui/common/EditorSheet.h"

#include "platform/RunDetached.h"
#include "ui/UiLog.h"
#include "ui/common/EditorForm.h"
#include "widgets/ViewStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore {

EditorSheet::EditorSheet(EditorForm* form, const QString& header, int width, int spacing,
                         QWidget* parent)
    : Sheet(header, width, spacing, parent), m_form(*form)
{
    // Reparenting ties the form's lifetime to the sheet, which keeps the m_form reference valid
    // for as long as the sheet exists.
    form->setParent(this);
    connect(primary(), &QPushButton::clicked, this, &EditorSheet::save);
    connect(&m_form, &EditorForm::changed, this, &EditorSheet::render);
    connect(&m_form, &EditorForm::dismissRequested, this, &QDialog::accept);
    connect(&m_form, &EditorForm::saveRefused, this, &Sheet::saveRefused);
    render();
}

QComboBox* EditorSheet::addPicker(const QString& label, const QList<EditorForm::Choice>& choices,
                                  const QString& current,
                                  std::function<void(const QString&)> onChosen)
{
    auto* picker = new QComboBox;
    picker->setAccessibleName(label);
    for (const EditorForm::Choice& choice : choices) {
        picker->addItem(choice.label, choice.value);
        // The last choice whose value equals current is selected; with no match the combo keeps
        // its first item.
        if (choice.value == current)
            picker->setCurrentIndex(picker->count() - 1);
    }
    // Connected after filling, so setting the initial selection does not call onChosen; using the
    // picker as context removes the connection along with it.
    connect(
        picker, &QComboBox::currentIndexChanged, picker,
        [picker, onChosen = std::move(onChosen)] { onChosen(picker->currentData().toString()); });
    QLabel* caption = ViewStyle::plainLabel(label);
    caption->setBuddy(picker);
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(picker, 1);
    fields()->addLayout(row);
    return picker;
}

bool EditorSheet::saving() const
{
    return m_form.saving();
}

std::optional<QString> EditorSheet::saveRefusal() const
{
    // While a save runs, no input refusal is reported, so the running save is not shown as
    // rejected input.
    return m_form.saving() ? std::nullopt : m_form.inputRefusal();
}

void EditorSheet::render()
{
    primary()->setText(m_form.saving() ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    primary()->setEnabled(m_form.canSave());
    showError(m_form.error());
}

void EditorSheet::save()
{
    // Runs on by itself, the form guarding against its sheet closing first; does nothing
    // while Save is disabled.
    runDetached(m_form.save(), lcUi);
}

} // namespace ringlore
