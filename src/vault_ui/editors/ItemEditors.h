#pragma once

#include "vault/VaultItems.h"
#include "widgets/Sheet.h"

#include <optional>

class QLabel;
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
// shows the store's error and keeps what was typed. While the save runs, a status line under
// the rows says so.
class ItemEditorSheet : public Sheet {
    Q_OBJECT

protected:
    // Takes form over as a child.
    ItemEditorSheet(ItemEditorForm* form, int width, QWidget* parent);
    // Adds the status line under the rows the editor added.
    void addStatusLine();
    bool saving() const override;
    std::optional<QString> saveRefusal() const override;

private:
    void render();

    ItemEditorForm& m_form;
    QLabel* m_status;
};

// Adds a private note, or edits the text of note.
class NoteEditor : public ItemEditorSheet {
    Q_OBJECT

public:
    NoteEditor(VaultStore& store, std::optional<VaultNoteItem> note, QWidget* parent);
    QPlainTextEdit* textEdit() const { return m_text; }

private:
    NoteEditor(NoteEditorForm* form, QWidget* parent);
    // The note as it is now, once a save found it changed, and what Save does then.
    void showCurrent();

    NoteEditorForm& m_form;
    QPlainTextEdit* m_text;
    QLabel* m_currentCaption;
    QPlainTextEdit* m_current;
    QLabel* m_replaceHint;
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
