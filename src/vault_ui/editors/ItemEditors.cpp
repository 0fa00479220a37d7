#include "vault_ui/editors/ItemEditors.h"

#include "platform/RunDetached.h"
#include "vault_ui/VaultUiLog.h"
#include "vault_ui/editors/ItemEditorForms.h"
#include "widgets/SymbolIcons.h"
#include "widgets/ViewStyle.h"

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
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace

ItemEditorSheet::ItemEditorSheet(ItemEditorForm* form, int width, QWidget* parent)
    : Sheet(form->title(), width, spacing, parent), m_form(*form)
{
    form->setParent(this);
    primary()->setText(QStringLiteral("Save"));
    connect(primary(), &QPushButton::clicked, form,
            [form] { runDetached(form->save(), lcVaultUi); });
    connect(form, &ItemEditorForm::changed, this, &ItemEditorSheet::render);
    connect(form, &ItemEditorForm::dismissRequested, this, &QDialog::accept);
    render();
}

void ItemEditorSheet::render()
{
    primary()->setEnabled(m_form.canSave());
    showError(m_form.error());
}

NoteEditor::NoteEditor(VaultStore& store, std::optional<VaultNoteItem> note, QWidget* parent)
    : NoteEditor(new NoteEditorForm(store, std::move(note)), parent)
{
}

NoteEditor::NoteEditor(NoteEditorForm* form, QWidget* parent)
    : ItemEditorSheet(form, 460, parent), m_text(new QPlainTextEdit(form->text()))
{
    m_text->setAccessibleName(QStringLiteral("Note text"));
    m_text->setTabChangesFocus(true); // Tab moves on to the buttons, as in every other field
    m_text->setMinimumHeight(160);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; }")
            .arg(ViewStyle::separator(m_text->palette()).name()));
    rows()->addWidget(m_text);
    connect(m_text, &QPlainTextEdit::textChanged, form,
            [this, form] { form->setText(m_text->toPlainText()); });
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
    connect(name, &QLineEdit::textEdited, form, &ContactEditorForm::setName);
    connect(phone, &QLineEdit::textEdited, form, &ContactEditorForm::setPhone);
}

} // namespace ringlore::vaultui
