#include "vault_ui/editors/ItemEditorForms.h"

#include "vault/VaultStore.h"
#include "vault_ui/TextRules.h"

namespace ringlore::vaultui {

ItemEditorForm::ItemEditorForm(VaultStore& store, QObject* parent) : QObject(parent), m_store(store)
{
}

void ItemEditorForm::save()
{
    if (!canSave())
        return;
    m_store.setError(std::nullopt);
    write();
    m_error = m_store.error();
    if (m_error)
        emit changed();
    else
        emit dismissRequested();
}

NoteEditorForm::NoteEditorForm(VaultStore& store, std::optional<VaultNoteItem> note,
                               QObject* parent)
    : ItemEditorForm(store, parent), m_note(std::move(note)),
      m_text(m_note ? m_note->text : QString())
{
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

bool NoteEditorForm::canSave() const
{
    return hasContentBesidesBlanksAndLineBreaks(m_text);
}

void NoteEditorForm::write()
{
    if (m_note)
        store().updateNote(m_note->id, m_text);
    else
        store().addNote(m_text);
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

bool PromiseEditorForm::canSave() const
{
    return hasContentBesidesBlanks(m_text);
}

void PromiseEditorForm::write()
{
    store().addPromise(m_text);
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

bool ContactEditorForm::canSave() const
{
    return hasContentBesidesBlanks(m_name);
}

void ContactEditorForm::write()
{
    store().addContact(m_name, m_phone);
}

} // namespace ringlore::vaultui
