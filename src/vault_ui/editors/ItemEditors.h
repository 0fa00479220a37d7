#pragma once

#include "vault/VaultItems.h"
#include "widgets/Sheet.h"

#include <optional>

class QLineEdit;
class QPlainTextEdit;

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

class ContactEditorForm;
class ItemEditorForm;
class NoteEditorForm;
class PromiseEditorForm;

// The sheet of an item editor: Save runs the form's save and closes the sheet after it, or
// shows the store's error and keeps what was typed.
class ItemEditorSheet : public Sheet {
    Q_OBJECT

protected:
    // Takes form over as a child.
    ItemEditorSheet(ItemEditorForm* form, int width, QWidget* parent);

private:
    void render();

    ItemEditorForm& m_form;
};

// Adds a private note, or edits the text of note.
class NoteEditor : public ItemEditorSheet {
    Q_OBJECT

public:
    NoteEditor(VaultStore& store, std::optional<VaultNoteItem> note, QWidget* parent);
    QPlainTextEdit* textEdit() const { return m_text; }

private:
    NoteEditor(NoteEditorForm* form, QWidget* parent);

    QPlainTextEdit* m_text;
};

// Adds a private promise.
class PromiseEditor : public ItemEditorSheet {
    Q_OBJECT

public:
    PromiseEditor(VaultStore& store, QWidget* parent);

private:
    PromiseEditor(PromiseEditorForm* form, QWidget* parent);
};

// Adds a private contact.
class ContactEditor : public ItemEditorSheet {
    Q_OBJECT

public:
    ContactEditor(VaultStore& store, QWidget* parent);

private:
    ContactEditor(ContactEditorForm* form, QWidget* parent);
};

} // namespace ringlore::vaultui
