/*
 * Lays out a FollowUpEditor as a sheet: a title field, a due-date checkbox with a day picker, and
 * a direction menu, each wired to the editor's setters. The editor holds the values; the view only
 * shows them and forwards edits.
 */
#include "ui/followups/FollowUpEditorView.h"

#include "ui/followups/FollowUpEditor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ringlore {

FollowUpEditorView::FollowUpEditorView(CloudStore& store, const CloudPerson& person,
                                       QWidget* parent)
    : FollowUpEditorView(new FollowUpEditor(store, person), parent)
{
}

FollowUpEditorView::FollowUpEditorView(FollowUpEditor* editor, QWidget* parent)
    : EditorSheet(editor, editor->header(), 420, 14, parent), m_editor(editor),
      m_dueDay(new QDateEdit)
{
    auto* title = new QLineEdit;
    title->setPlaceholderText(QStringLiteral("What needs to happen?"));
    title->setAccessibleName(title->placeholderText());
    auto* hasDue = new QCheckBox(QStringLiteral("Due date"));
    // The picker edits the day only; the time it holds is dropped when saving.
    m_dueDay->setAccessibleName(QStringLiteral("Due day"));
    m_dueDay->setCalendarPopup(true);
    // Starts at the editor's initial due day, the day after opening in local time.
    m_dueDay->setDate(editor->dueAt().toLocalTime().date());
    // Hidden until the checkbox is ticked, matching hasDue starting off.
    m_dueDay->setVisible(false);
    fields()->addWidget(title);
    guardText(title);
    fields()->addWidget(hasDue);
    fields()->addWidget(m_dueDay, 0, Qt::AlignLeft);
    addPicker(QStringLiteral("Direction"), FollowUpEditor::directionChoices(), editor->direction(),
              [editor](const QString& value) { editor->setDirection(value); });

    connect(title, &QLineEdit::textChanged, editor, &FollowUpEditor::setTitle);
    // These connections use the editor as context, so they are dropped once the editor is
    // destroyed.
    connect(hasDue, &QCheckBox::toggled, editor, [this](bool on) {
        m_editor->setHasDue(on);
        m_dueDay->setVisible(on);
    });
    connect(m_dueDay, &QDateEdit::dateChanged, editor, [editor](QDate day) {
        // Keeps the time of the current due moment and swaps in the picked day; dueDate drops the
        // time when saving.
        editor->setDueAt(QDateTime(day, editor->dueAt().toLocalTime().time()));
    });
    title->setFocus();
}

} // namespace ringlore
