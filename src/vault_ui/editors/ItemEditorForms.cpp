#include "vault_ui/editors/ItemEditorForms.h"

#include "vault/VaultStore.h"
#include "vault_ui/TextRules.h"

#include <QPointer>

namespace ringlore::vaultui {

ItemEditorForm::ItemEditorForm(VaultStore& store, QObject* parent) : QObject(parent), m_store(store)
{
}

QCoro::Task<void> ItemEditorForm::save()
{
    if (!canSave())
        co_return;
    m_saving = true;
    m_error.reset();
    emit changed();
    m_store.setError(std::nullopt);
    // The sheet may close while the change is written: after the wait, only the guarded pointer.
    const QPointer<ItemEditorForm> form(this);
    const bool kept = co_await write();
    if (!form)
        co_return;
    form->m_saving = false;
    if (kept) {
        emit form->dismissRequested();
        co_return;
    }
    // Not kept is a failure, whatever the store said: the sheet keeps what was typed.
    form->m_error = form->m_store.error().value_or(QStringLiteral("Could not save vault"));
    emit form->changed();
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

bool NoteEditorForm::accepts() const
{
    return hasContentBesidesBlanksAndLineBreaks(m_text);
}

QCoro::Task<bool> NoteEditorForm::write()
{
    return m_note ? store().updateNoteAsync(m_note->id, m_text) : store().addNoteAsync(m_text);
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

bool PromiseEditorForm::accepts() const
{
    return hasContentBesidesBlanks(m_text);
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

bool ContactEditorForm::accepts() const
{
    return hasContentBesidesBlanks(m_name);
}

QCoro::Task<bool> ContactEditorForm::write()
{
    return store().addContactAsync(m_name, m_phone);
}

} // namespace ringlore::vaultui
