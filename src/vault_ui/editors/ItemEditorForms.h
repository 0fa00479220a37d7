#pragma once

#include "vault/VaultItems.h"
#include "vault/VaultStore.h"
#include "vault_ui/WaitNotice.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore::vaultui {

// What the three item editors share: a title, Save's rule, and Save as one store call with
// the input as typed (clearing the store's error first), after which the sheet closes. When
// the store reports a failure the sheet stays, with the input and the store's error, which
// the sheet takes over from the store so that it shows once. While the store saves (it may
// first wait for another copy of the program) Save is off and the status says so, and after a
// few seconds why it waits. Trimming and ignoring blank input are the store's work.
class ItemEditorForm : public QObject {
    Q_OBJECT

public:
    virtual QString title() const = 0;
    bool saving() const { return m_saving; }
    // Nothing refused in the input and no save runs.
    bool canSave() const { return !m_saving && !inputRefusal(); }
    // Why the input cannot be saved as it stands, in a sentence; nothing when it can.
    virtual std::optional<QString> inputRefusal() const = 0;
    // The store's error from the last save, if it failed.
    std::optional<QString> error() const { return m_error; }
    // "Saving…" while a save runs, after a while with why it waits.
    std::optional<QString> status() const;
    // Does nothing unless canSave().
    QCoro::Task<void> save();

signals:
    void changed();
    void dismissRequested();
    void saveRefused(); // a save ended with the failure shown

protected:
    ItemEditorForm(VaultStore& store, QObject* parent);
    VaultStore& store() const { return m_store; }
    // The store call; true once the change is in the vault file.
    virtual QCoro::Task<bool> write() = 0;
    // After a save that was not kept.
    virtual void notKept() {}

private:
    VaultStore& m_store;
    std::optional<QString> m_error;
    bool m_saving = false;
    WaitNotice m_wait; // when the status says why the save waits
};

// A new private note, or the text of an existing one. Save needs something besides spaces,
// tabs and line breaks.
//
// An edit is saved only over the note as the sheet read it when it opened. When the note
// changed meanwhile (another copy of the program saved or deleted it) the save is not kept, and
// the sheet shows the note as it is now; a second Save replaces that with the text typed. A
// note this program added whose add was not saved is not in the file either, but nobody
// deleted it: the sheet says it was never saved, and a second Save adds it.
class NoteEditorForm : public ItemEditorForm {
    Q_OBJECT

public:
    NoteEditorForm(VaultStore& store, std::optional<VaultNoteItem> note, QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString title() const override; // "Edit private note" or "New private note"

    // The note as it is now, once a save found it changed under the sheet.
    struct Current {
        bool deleted = false; // it is not in the file
        QString text;
        // Not in the file because it never was: this program added it, and that was not saved.
        bool neverSaved = false;
    };
    std::optional<Current> current() const { return m_current; }
    // What the sheet says of the note as it is now, and of what Save does then.
    std::optional<QString> currentCaption() const;
    std::optional<QString> replaceHint() const;

private:
    std::optional<QString> inputRefusal() const override;
    QCoro::Task<bool> write() override;
    void notKept() override;

    std::optional<VaultNoteItem> m_note;
    std::optional<VaultStore::EditBase> m_base; // what an edit is made from
    std::optional<Current> m_current;
    QString m_text;
};

// A new private promise. Save needs something besides spaces and tabs.
class PromiseEditorForm : public ItemEditorForm {
    Q_OBJECT

public:
    explicit PromiseEditorForm(VaultStore& store, QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString title() const override; // "New private promise"

private:
    std::optional<QString> inputRefusal() const override;
    QCoro::Task<bool> write() override;

    QString m_text;
};

// A new private contact. Save needs a name with something besides spaces and tabs.
class ContactEditorForm : public ItemEditorForm {
    Q_OBJECT

public:
    explicit ContactEditorForm(VaultStore& store, QObject* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString phone() const { return m_phone; }
    void setPhone(const QString& phone);
    QString title() const override; // "New private contact"

private:
    std::optional<QString> inputRefusal() const override;
    QCoro::Task<bool> write() override;

    QString m_name;
    QString m_phone;
};

} // namespace ringlore::vaultui
