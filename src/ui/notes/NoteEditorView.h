#pragma once

#include "records/CloudPerson.h"
#include "ui/common/EditorSheet.h"

namespace ringlore {

class CloudStore;
class NoteEditor;

// The sheet for a new note about one person (a NoteEditor laid out). Open it with open();
// it deletes itself once closed.
class NoteEditorView : public EditorSheet {
    Q_OBJECT

public:
    NoteEditorView(CloudStore& store, const CloudPerson& person, QWidget* parent);

    NoteEditor& editor() const { return *m_editor; }

private:
    NoteEditorView(NoteEditor* editor, QWidget* parent);

    NoteEditor* m_editor;
};

} // namespace ringlore
