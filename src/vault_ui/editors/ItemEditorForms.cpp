/*
 * Implements the shared save flow of the item editors and the note, promise and contact forms
 * built on it. save() checks canSave, marks the form saving and starts the wait notice, then
 * awaits the subclass's write(). If the write is kept it asks the sheet to close; otherwise it
 * moves the store's error into the form, lets notKept() react, and signals the refusal. Each
 * setter stores its text and emits changed, so the sheet re-renders.
 */
#include "vault_ui/editors/ItemEditorForms.h"

#include "vault/VaultStore.h"
#include "vault_ui/TextRules.h"

#include <QPointer>
#include <algorithm>

namespace ringlore::vaultui {

ItemEditorForm::ItemEditorForm(VaultStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_wait(&Ticker::make)
{
    // Each tick re-renders, so status() picks up the wait reason once due() turns true.
    connect(&m_wait, &WaitNotice::tick, this, &ItemEditorForm::changed);
}

std::optional<QString> ItemEditorForm::status() const
{
    if (!m_saving)
        return std::nullopt;
    const QString saving = QStringLiteral("Saving…");
    // For example, "Saving…" at first, then "Saving…" followed by a space and the store's saveWait
    // text once the notice is due.
    return m_wait.due() ? saving + u' ' + m_store.saveWait() : saving;
}

QCoro::Task<void> ItemEditorForm::save()
{
    if (!canSave())
        co_return;
    m_saving = true;
    m_wait.start();
    m_error.reset();
    emit changed();
    // Cleared before the write, so an error found in the store afterwards comes from this write.
    m_store.setError(std::nullopt);
    // The sheet may close while the change is written: after the wait, only the guarded pointer.
    const QPointer<ItemEditorForm> form(this);
    const bool kept = co_await write();
    // If the form was deleted while the write ran, the guarded pointer is null and nothing of the
    // form is touched.
    if (!form)
        co_return;
    form->m_saving = false;
    form->m_wait.stop();
    if (kept) {
        emit form->dismissRequested();
        co_return;
    }
    // Not kept is a failure, whatever the store said: the sheet keeps what was typed, and shows
    // why in place of the pane.
    form->m_error = form->m_store.error().value_or(QStringLiteral("Could not save vault"));
    form->m_store.setError(std::nullopt);
    // notKept runs before changed, so the re-render shows the note's new state together with the
    // error.
    form->notKept();
    emit form->changed();
    emit form->saveRefused();
}

NoteEditorForm::NoteEditorForm(VaultStore& store, std::optional<VaultNoteItem> note,
                               QObject* parent)
    : ItemEditorForm(store, parent), m_note(std::move(note)),
      m_text(m_note ? m_note->text : QString())
{
    // Only an existing note gets a base; a new note is written with addNoteAsync, which never
    // reads m_base.
    if (m_note)
        m_base = store.editBase(VaultCollection::notes, m_note->id);
}

std::optional<QString> NoteEditorForm::currentCaption() const
{
    if (!m_current)
        return std::nullopt;
    // Checked before deleted, because notKept sets deleted on a never-saved note as well;
    // otherwise it would read as deleted.
    if (m_current->neverSaved)
        return QStringLiteral("The note was never saved: adding it failed.");
    return m_current->deleted ? QStringLiteral("The note was deleted meanwhile.")
                              : QStringLiteral("The note as it is saved now:");
}

std::optional<QString> NoteEditorForm::replaceHint() const
{
    if (!m_current)
        return std::nullopt;
    if (m_current->neverSaved)
        return QStringLiteral("Save again to add it with your text.");
    return m_current->deleted ? QStringLiteral("Save again to bring it back with your text.")
                              : QStringLiteral("Save again to replace it with your text.");
}

void NoteEditorForm::setText(const QString& text)
{
    m_text = text;
    emit changed();
}

QString NoteEditorForm::title() const
{
    return m_note ? QStringLiteral("Edit private note") : QStringLiteral("New private note");
}

std::optional<QString> NoteEditorForm::inputRefusal() const
{
    if (hasContentBesidesBlanksAndLineBreaks(m_text))
        return std::nullopt;
    return QStringLiteral("A note needs text other than spaces and line breaks.");
}

QCoro::Task<bool> NoteEditorForm::write()
{
    // An edit dereferences m_base, which the constructor sets whenever m_note is set.
    return m_note ? store().updateNoteAsync(m_note->id, m_text, *m_base)
                  : store().addNoteAsync(m_text);
}

// A note changed under the sheet: from now on the sheet works on the note as it is now.
void NoteEditorForm::notKept()
{
    // A new note has no base to compare, so a failed add keeps only the text and the error.
    if (!m_note)
        return;
    // Asks the store for the base again, given the previous one. If stood is unchanged, the note
    // did not change under the sheet, and the failure is shown without a Current.
    VaultStore::EditBase now = store().editBase(VaultCollection::notes, m_note->id, m_base);
    if (now.stood == m_base->stood)
        return;
    // Adopting the new base is what lets a second Save go over the note as it is now.
    m_base = std::move(now);
    const auto& notes = store().notes();
    const auto shown = std::find_if(notes.begin(), notes.end(),
                                    [this](const VaultNoteItem& n) { return n.id == m_note->id; });
    // Not found among the store's notes means not in the file, and neverSaved tells whether it
    // ever was. If found, its present text is shown.
    m_current =
        shown == notes.end()
            ? Current{true, QString(), store().neverSaved(VaultCollection::notes, m_note->id)}
            : Current{false, shown->text};
}

PromiseEditorForm::PromiseEditorForm(VaultStore& store, QObject* parent)
    : ItemEditorForm(store, parent)
{
}

void PromiseEditorForm::setText(const QString& text)
{
    m_text = text;
    emit changed();
}

QString PromiseEditorForm::title() const
{
    return QStringLiteral("New private promise");
}

std::optional<QString> PromiseEditorForm::inputRefusal() const
{
    if (hasContentBesidesBlanks(m_text))
        return std::nullopt;
    return QStringLiteral("A promise needs text other than spaces.");
}

QCoro::Task<bool> PromiseEditorForm::write()
{
    return store().addPromiseAsync(m_text);
}

ContactEditorForm::ContactEditorForm(VaultStore& store, QObject* parent)
    : ItemEditorForm(store, parent)
{
}

void ContactEditorForm::setName(const QString& name)
{
    m_name = name;
    emit changed();
}

void ContactEditorForm::setPhone(const QString& phone)
{
    m_phone = phone;
    emit changed();
}

QString ContactEditorForm::title() const
{
    return QStringLiteral("New private contact");
}

std::optional<QString> ContactEditorForm::inputRefusal() const
{
    // Only the name is checked; the phone may stay empty.
    if (hasContentBesidesBlanks(m_name))
        return std::nullopt;
    return QStringLiteral("A contact needs a name.");
}

QCoro::Task<bool> ContactEditorForm::write()
{
    return store().addContactAsync(m_name, m_phone);
}

} // namespace ringlore::vaultui
