/*
 * Implements PaneNavigator over the window's DetailStack. Person and note screens are created over
 * the MainWindowModel's store and pushed, while the editor dialogs are only created, parented to
 * the given widget and returned to the caller.
 */
#include "ui/window/DetailNavigator.h"

#include "ui/call_list/CallEditorView.h"
#include "ui/notes/NoteDetailView.h"
#include "ui/notes/NoteEditorView.h"
#include "ui/people/PersonDetailView.h"
#include "ui/window/DetailStack.h"
#include "ui/window/MainWindowModel.h"

namespace ringlore {

DetailNavigator::DetailNavigator(MainWindowModel& window, DetailStack& stack, QObject* parent)
    : QObject(parent), m_window(window), m_stack(stack)
{
}

void DetailNavigator::showPerson(const CloudPerson& person)
{
    // Created without a parent; once pushed, it belongs to the stack.
    auto* view = new PersonDetailView(m_window.store(), person);
    // A note chosen on a person screen is pushed above it, so Back returns to the person.
    connect(view, &PersonDetailView::noteChosen, this,
            [this](const CloudInteraction& note) { showNote(note); });
    m_stack.push(view);
}

void DetailNavigator::showNote(const CloudInteraction& interaction)
{
    m_stack.push(new NoteDetailView(m_window.store(), interaction));
}

QDialog* DetailNavigator::noteEditor(const CloudPerson& person, QWidget* parent)
{
    return new NoteEditorView(m_window.store(), person, parent);
}

QDialog* DetailNavigator::callEditor(const RawCallRow& call,
                                     const std::optional<CloudPerson>& suggested, QWidget* parent)
{
    return new CallEditorView(m_window.store(), call, suggested, parent);
}

} // namespace ringlore
