#pragma once

#include "calls/RawCallRow.h"
#include "records/CloudPerson.h"
#include "ui/common/EditorSheet.h"

#include <optional>

class QLabel;
class QTreeWidget;

namespace ringlore {

class CallEditor;
class CloudStore;

// The sheet that attaches a person and a note to one call (a CallEditor laid out), filled
// from the call's document or the suggested person when it opens. Open it with open(); it
// deletes itself once closed.
class CallEditorView : public EditorSheet {
    Q_OBJECT

public:
    CallEditorView(CloudStore& store, const RawCallRow& call,
                   const std::optional<CloudPerson>& suggested, QWidget* parent);

    CallEditor& editor() const { return *m_editor; }

private:
    CallEditorView(CloudStore& store, CallEditor* editor, QWidget* parent);

    void fillPersonList();
    void personPicked();
    void updateCaption();

    CallEditor* m_editor;
    QTreeWidget* m_people;
    QLabel* m_caption;
};

} // namespace ringlore
