#pragma once

#include "ui/common/RecordPane.h"

class QLabel;

namespace ringlore {

class CloudStore;
class FollowUpsPaneModel;

// The Follow-ups and Completed panes: commitments with a button that marks each done or
// reopens it, and the last failed update's text along the bottom.
class FollowUpsPane : public RecordPane {
    Q_OBJECT

public:
    FollowUpsPane(CloudStore& store, bool showCompleted, QWidget* parent = nullptr);

    FollowUpsPaneModel& model() const { return *m_model; }

private:
    void render();

    FollowUpsPaneModel* m_model;
    QLabel* m_error;
};

} // namespace ringlore
