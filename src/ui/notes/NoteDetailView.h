#pragma once

#include "records/CloudInteraction.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace ringlore {

class CloudStore;

// The read-only note screen: whose the interaction is, when, its type, number and matched
// name, then its texts. The person's name follows the store; the interaction is the one
// opened.
class NoteDetailView : public QWidget {
    Q_OBJECT

public:
    NoteDetailView(CloudStore& store, const CloudInteraction& note, QWidget* parent = nullptr);

private:
    void render();

    CloudStore& m_store;
    const CloudInteraction m_note;
    QLabel* m_person;
    QVBoxLayout* m_rows;
};

} // namespace ringlore
