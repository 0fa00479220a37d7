#pragma once

#include "vault/VaultItems.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

// What the three item editors share: a title, Save's rule, and Save as one store call with
// the input as typed (clearing the store's error first), after which the sheet closes. When
// the store reports a failure the sheet stays, with the input and the store's error. While
// the store saves (it may first read what another copy of the program wrote) Save is off.
// Trimming and ignoring blank input are the store's work.
class ItemEditorForm : public QObject {
    Q_OBJECT

public:
    virtual QString title() const = 0;
    // The input is acceptable and no save runs.
    bool canSave() const { return !m_saving && accepts(); }
    // The store's error from the last save, if it failed.
    std::optional<QString> error() const { return m_error; }
    // Does nothing unless canSave().
    QCoro::Task<void> save();

signals:
    void changed();
    void dismissRequested();

protected:
    ItemEditorForm(VaultStore& store, QObject* parent);
    VaultStore& store() const { return m_store; }
    virtual bool accepts() const = 0;
    // The store call; true once the change is in the vault file.
    virtual QCoro::Task<bool> write() = 0;

private:
    VaultStore& m_store;
    std::optional<QString> m_error;
    bool m_saving = false;
};

// A new private note, or the text of an existing one. Save needs something besides spaces,
// tabs and line breaks.
class NoteEditorForm : public ItemEditorForm {
    Q_OBJECT

public:
    NoteEditorForm(VaultStore& store, std::optional<VaultNoteItem> note, QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString title() const override; // "Edit private note" or "New private note"

private:
    bool accepts() const override;
    QCoro::Task<bool> write() override;

    std::optional<VaultNoteItem> m_note;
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
    bool accepts() const override;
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
    bool accepts() const override;
    QCoro::Task<bool> write() override;

    QString m_name;
    QString m_phone;
};

} // namespace ringlore::vaultui
