/*
 * Turns one interaction into the labelled rows and text blocks of the note screen, reading the
 * person's name from the store. It also capitalizes each word of a channel name for display.
 */
#include "ui/notes/NoteDetailContent.h"

#include "records/CloudStore.h"

namespace ringlore {

NoteDetailContent NoteDetailContent::of(const CloudInteraction& note, const CloudStore& store)
{
    NoteDetailContent content;
    content.personName = store.personName(note.personId);

    content.rows.push_back({QStringLiteral("When"), CloudStore::relativeTime(note.occurredAt)});
    // An empty channel reads as "Note". Otherwise "inPerson" becomes "Inperson", since
    // capitalizedWords splits only at white space.
    content.rows.push_back({QStringLiteral("Type"), note.channel.isEmpty()
                                                        ? QStringLiteral("Note")
                                                        : capitalizedWords(note.channel)});
    if (!note.phoneNumber.isEmpty())
        content.rows.push_back({QStringLiteral("Number"), note.phoneNumber});
    // The matched device name is shown only when it differs from the person's name.
    if (!note.deviceContactName.isEmpty() && note.deviceContactName != content.personName)
        content.rows.push_back({QStringLiteral("Matched as"), note.deviceContactName});

    if (!note.summary.isEmpty())
        content.texts.push_back({note.summary, false});
    if (!note.sourceNote.isEmpty())
        content.texts.push_back({note.sourceNote, true});
    // Adds the no-text line, so the screen always has at least one text block.
    if (content.texts.empty())
        content.texts.push_back({QStringLiteral("No text content for this entry."), true});
    return content;
}

QString capitalizedWords(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    qsizetype i = 0;
    // Steps by whole characters rather than single QChars, so a character outside the basic plane
    // is changed in case as one unit.
    while (i < text.size()) {
        // One character, a surrogate pair kept whole.
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString character = text.sliced(i, length);
        // White space ends a word, and the next other character starts one, so "in  person"
        // becomes "In  Person" with both spaces kept.
        if (character.front().isSpace()) {
            result += character;
            wordStart = true;
        } else {
            result += wordStart ? character.toUpper() : character.toLower();
            wordStart = false;
        }
        i += length;
    }
    return result;
}

} // namespace ringlore
