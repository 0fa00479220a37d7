/*
 * Builds the editor sheets on their forms. Each sheet takes over a form, adds its fields as rows
 * with the status line last, and forwards field edits to the form's setters. The form's changed
 * signal drives render, which enables Save by canSave and shows the error and status.
 * dismissRequested accepts the dialog.
 */
#include "vault_ui/editors/ItemEditors.h"

#include "platform/RunDetached.h"
#include "vault_ui/VaultUiLog.h"
#include "vault_ui/editors/ItemEditorForms.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ringlore::vaultui {

namespace {

constexpr int spacing = 12;

QLineEdit* lineField(const QString& placeholder, const QString& text)
{
    auto* field = new QLineEdit(text);
    field->setPlaceholderText(placeholder);
    // The placeholder doubles as the accessible name, because the field has no separate label.
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace

ItemEditorSheet::ItemEditorSheet(ItemEditorForm* form, int width, QWidget* parent)
    : Sheet(form->title(), width, spacing, parent), m_form(*form),
      m_status(ViewStyle::captionLine(QStringLiteral("Status")))
{
    // From here the sheet owns the form, so closing the sheet deletes it; save() copes with that
    // through its guarded pointer.
    form->setParent(this);
    primary()->setText(QStringLiteral("Save"));
    // The form is the connection's context, so the connection ends with the form. The save
    // coroutine runs detached under the vault UI log category.
    connect(primary(), &QPushButton::clicked, form,
            [form] { runDetached(form->save(), lcVaultUi); });
    connect(form, &ItemEditorForm::changed, this, &ItemEditorSheet::render);
    connect(form, &ItemEditorForm::dismissRequested, this, &QDialog::accept);
    connect(form, &ItemEditorForm::saveRefused, this, &Sheet::saveRefused);
    // Renders once, so Save's state matches the initial input before any edit.
    render();
}

void ItemEditorSheet::addStatusLine()
{
    rows()->addWidget(m_status);
}

bool ItemEditorSheet::saving() const
{
    return m_form.saving();
}

std::optional<QString> ItemEditorSheet::saveRefusal() const
{
    // No refusal is reported while saving: Save is off then because of the save, not because of
    // the input.
    return m_form.saving() ? std::nullopt : m_form.inputRefusal();
}

void ItemEditorSheet::render()
{
    primary()->setEnabled(m_form.canSave());
    showError(m_form.error());
    ViewStyle::showLine(m_status, m_form.status());
}

NoteEditor::NoteEditor(VaultStore& store, std::optional<VaultNoteItem> note, QWidget* parent)
    : NoteEditor(new NoteEditorForm(store, std::move(note)), parent)
{
}

// The public constructor creates the form with new and delegates here; the base constructor then
// reparents it.
NoteEditor::NoteEditor(NoteEditorForm* form, QWidget* parent)
    : ItemEditorSheet(form, 460, parent), m_form(*form), m_text(new QPlainTextEdit(form->text())),
      m_currentCaption(ViewStyle::captionLine(QStringLiteral("Note as saved now"))),
      m_current(new QPlainTextEdit),
      m_replaceHint(ViewStyle::captionLine(QStringLiteral("Replace")))
{
    m_text->setAccessibleName(QStringLiteral("Note text"));
    m_text->setTabChangesFocus(true); // Tab moves on to the buttons, as in every other field
    m_text->setMinimumHeight(160);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; }")
            .arg(ViewStyle::separator(m_text->palette()).name()));
    rows()->addWidget(m_text);
    guardText(m_text);
    // Every edit copies the whole plain text into the form, which re-renders through changed.
    connect(m_text, &QPlainTextEdit::textChanged, form,
            [this, form] { form->setText(m_text->toPlainText()); });

    // Read only, and plain text whatever it holds; Tab passes it by.
    m_current->setReadOnly(true);
    m_current->setAccessibleName(QStringLiteral("Note as saved now"));
    m_current->setTabChangesFocus(true);
    m_current->setFocusPolicy(Qt::ClickFocus);
    m_current->setMaximumHeight(120);
    // Hidden until a save finds the note changed; showCurrent decides after that.
    m_current->hide();
    rows()->addWidget(m_currentCaption);
    rows()->addWidget(m_current);
    rows()->addWidget(m_replaceHint);
    addStatusLine();
    // Connected after the base's connection to render, so on each change render runs first and
    // this runs second.
    connect(form, &ItemEditorForm::changed, this, &NoteEditor::showCurrent);
}

void NoteEditor::showCurrent()
{
    ViewStyle::showLine(m_currentCaption, m_form.currentCaption());
    ViewStyle::showLine(m_replaceHint, m_form.replaceHint());
    const std::optional<NoteEditorForm::Current> current = m_form.current();
    // A deleted note has no text to show, so only its caption and hint appear.
    const bool shown = current && !current->deleted;
    // The text is set only when it differs, so the re-render on each keystroke does not reset the
    // read-only view.
    if (shown && m_current->toPlainText() != current->text) {
        m_current->setPlainText(current->text);
        m_current->setAccessibleDescription(current->text);
    }
    m_current->setVisible(shown);
}

PromiseEditor::PromiseEditor(VaultStore& store, QWidget* parent)
    : PromiseEditor(new PromiseEditorForm(store), parent)
{
}

PromiseEditor::PromiseEditor(PromiseEditorForm* form, QWidget* parent)
    : ItemEditorSheet(form, 420, parent)
{
    QLineEdit* text = lineField(QStringLiteral("Promise"), form->text());
    rows()->addWidget(text);
    guardText(text);
    addStatusLine();
    // textEdited fires only on user edits, not when the text is set programmatically.
    connect(text, &QLineEdit::textEdited, form, &PromiseEditorForm::setText);
}

ContactEditor::ContactEditor(VaultStore& store, QWidget* parent)
    : ContactEditor(new ContactEditorForm(store), parent)
{
}

ContactEditor::ContactEditor(ContactEditorForm* form, QWidget* parent)
    : ItemEditorSheet(form, 420, parent)
{
    QLineEdit* name = lineField(QStringLiteral("Name"), form->name());
    QLineEdit* phone = lineField(QStringLiteral("Phone"), form->phone());
    rows()->addWidget(name);
    rows()->addWidget(phone);
    guardText(name);
    guardText(phone);
    addStatusLine();
    connect(name, &QLineEdit::textEdited, form, &ContactEditorForm::setName);
    connect(phone, &QLineEdit::textEdited, form, &ContactEditorForm::setPhone);
}

} // namespace ringlore::vaultui
