/*
 * Holds the state of a new-note form and writes it through the store's addNote. Each setter stores
 * its value as given and emits changed. A note is refused only when both texts are empty.
 */
#include "ui/notes/NoteEditor.h"

#include "records/CloudStore.h"

namespace ringlore {

const QList<EditorForm::Choice>& NoteEditor::channelChoices()
{
    // Built once on first use. The values are the channel strings written to the store, and the
    // labels are what the menu shows. The value "other" has no entry in the notes list's symbol
    // table, so it takes the fallback look.
    static const QList<Choice> choices{
        {QStringLiteral("Note"), QStringLiteral("other")},
        {QStringLiteral("In person"), QStringLiteral("inPerson")},
        {QStringLiteral("Phone"), QStringLiteral("phone")},
        {QStringLiteral("Video"), QStringLiteral("video")},
        {QStringLiteral("Email"), QStringLiteral("email")},
        {QStringLiteral("Text"), QStringLiteral("text")},
        {QStringLiteral("Event"), QStringLiteral("event")},
    };
    return choices;
}

NoteEditor::NoteEditor(CloudStore& store, CloudPerson person, QObject* parent)
    : EditorForm(store, parent), m_person(std::move(person)),
      m_channel(channelChoices().first().value)
{
}

QString NoteEditor::header() const
{
    return QStringLiteral("New note — ") + m_person.displayName();
}

void NoteEditor::setSummary(const QString& summary)
{
    m_summary = summary;
    emit changed();
}

void NoteEditor::setSourceNote(const QString& sourceNote)
{
    m_sourceNote = sourceNote;
    emit changed();
}

void NoteEditor::setChannel(const QString& channel)
{
    m_channel = channel;
    emit changed();
}

std::optional<QString> NoteEditor::inputRefusal() const
{
    // Nothing is trimmed, so a summary of one space passes.
    if (!m_summary.isEmpty() || !m_sourceNote.isEmpty())
        return std::nullopt;
    return QStringLiteral("A note needs a summary or a source note.");
}

QCoro::Task<void> NoteEditor::write()
{
    // Returns the store's task directly, with the person's id and the three strings as they stand.
    return store().addNote(m_person.id, m_summary, m_sourceNote, m_channel);
}

} // namespace ringlore
