#pragma once

#include "calls/RawCallRow.h"
#include "records/CloudInteraction.h"
#include "records/CloudPerson.h"

#include <optional>

class QDialog;
class QWidget;

namespace ringlore {

// Where the panes and detail views send the user: the person and note screens pushed onto
// the window's detail stack, and the editor sheets. The window's detail column implements
// it (DetailNavigator); tests substitute a recorder.
class PaneNavigator {
public:
    virtual ~PaneNavigator() = default;

    // Pushes PersonDetailView / NoteDetailView over the current pane.
    virtual void showPerson(const CloudPerson& person) = 0;
    virtual void showNote(const CloudInteraction& interaction) = 0;

    // New editor sheets over parent, not yet shown: the caller opens one and learns of its
    // closing from QDialog::finished. The sheet deletes itself once closed.
    virtual QDialog* noteEditor(const CloudPerson& person, QWidget* parent) = 0;
    virtual QDialog* callEditor(const RawCallRow& call, const std::optional<CloudPerson>& suggested,
                                QWidget* parent) = 0;
};

} // namespace ringlore
