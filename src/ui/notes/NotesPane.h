#pragma once

#include "ui/common/RecordPane.h"

namespace ringlore {

class CloudStore;
class NotesPaneModel;
class PaneNavigator;

// The Notes pane: a searchable list of every note and call; a row opens the note.
class NotesPane : public RecordPane {
    Q_OBJECT

public:
    NotesPane(CloudStore& store, PaneNavigator& navigator, QWidget* parent = nullptr);

    NotesPaneModel& model() const { return *m_model; }

private:
    void render();

    NotesPaneModel* m_model;
};

} // namespace ringlore
