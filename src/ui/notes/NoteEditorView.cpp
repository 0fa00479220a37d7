/*
 * Lays out a NoteEditor as a sheet: a type picker and two growing text fields, each change of
 * which is pushed into the editor.
 */
#include "ui/notes/NoteEditorView.h"

#include "ui/notes/NoteEditor.h"
#include "widgets/GrowingTextEdit.h"

#include <QVBoxLayout>

namespace ringlore {

NoteEditorView::NoteEditorView(CloudStore& store, const CloudPerson& person, QWidget* parent)
    : NoteEditorView(new NoteEditor(store, person), parent)
{
}

NoteEditorView::NoteEditorView(NoteEditor* editor, QWidget* parent)
    : EditorSheet(editor, editor->header(), 420, 14, parent), m_editor(editor)
{
    // The picker starts on the editor's current channel.
    addPicker(QStringLiteral("Type"), NoteEditor::channelChoices(), editor->channel(),
              [editor](const QString& value) { editor->setChannel(value); });
    auto* summary = new GrowingTextEdit(QStringLiteral("Summary"), 3, 6);
    auto* sourceNote = new GrowingTextEdit(QStringLiteral("Source note (optional)"), 2, 4);
    fields()->addWidget(summary);
    fields()->addWidget(sourceNote);
    guardText(summary);
    guardText(sourceNote);
    // The whole text is copied on each change. The editor is the context object, so the connection
    // ends when the editor goes.
    connect(summary, &QPlainTextEdit::textChanged, editor,
            [editor, summary] { editor->setSummary(summary->toPlainText()); });
    connect(sourceNote, &QPlainTextEdit::textChanged, editor,
            [editor, sourceNote] { editor->setSourceNote(sourceNote->toPlainText()); });
    // Typing starts in the summary field.
    summary->setFocus();
}

} // namespace ringlore
