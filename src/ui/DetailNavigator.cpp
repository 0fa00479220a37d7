/*
 * Opens the main window's detail views and editors. Person and note details are pushed on the
 * shared DetailStack. The note and call editors are returned as dialogs parented to the caller's
 * widget and are not shown here. Every view is built on the window model's store.
 */
#include "ui/DetailNavigator.h"

#include "ui/CallEditorView.h"
#include "ui/DetailStack.h"
#include "ui/MainWindowModel.h"
#include "ui/NoteDetailView.h"
#include "ui/NoteEditorView.h"
#include "ui/PersonDetailView.h"

namespace ringlore {

DetailNavigator::DetailNavigator(MainWindowModel& window, DetailStack& stack, QObject* parent)
    : QObject(parent), m_window(window), m_stack(stack)
{
}

void DetailNavigator::showPerson(const CloudPerson& person)
{
    auto* view = new PersonDetailView(m_window.store(), person);
    // A note picked inside a person's detail is pushed on the same stack, above that person's
    // view.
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
