#pragma once

#include "records/CloudPerson.h"
#include "ui/common/EditorSheet.h"

class QDateEdit;

namespace ringlore {

class CloudStore;
class FollowUpEditor;

// The sheet for a new follow-up with one person (a FollowUpEditor laid out). Open it with
// open(); it deletes itself once closed.
class FollowUpEditorView : public EditorSheet {
    Q_OBJECT

public:
    FollowUpEditorView(CloudStore& store, const CloudPerson& person, QWidget* parent);

    FollowUpEditor& editor() const { return *m_editor; }

private:
    FollowUpEditorView(FollowUpEditor* editor, QWidget* parent);

    FollowUpEditor* m_editor;
    QDateEdit* m_dueDay;
};

} // namespace ringlore
