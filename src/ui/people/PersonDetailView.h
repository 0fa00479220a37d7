#pragma once

#include "records/CloudInteraction.h"
#include "records/CloudPerson.h"

#include <QWidget>

class QVBoxLayout;

namespace ringlore {

class CloudStore;
struct PersonProfile;

// The person screen: the person's details as opened, then their notes and open follow-ups
// from the store, redrawn whenever it publishes. "Add Note" and "Add Follow-up" open the
// editor sheets over it; a note row asks for the note screen through noteChosen.
class PersonDetailView : public QWidget {
    Q_OBJECT

public:
    PersonDetailView(CloudStore& store, const CloudPerson& person, QWidget* parent = nullptr);

signals:
    void noteChosen(const CloudInteraction& note);

private:
    QWidget* buildHeader(const PersonProfile& profile);
    QWidget* buildContacts(const PersonProfile& profile);
    QWidget* buildButtons();
    void showRecords();

    CloudStore& m_store;
    const CloudPerson m_person;
    QVBoxLayout* m_records;
};

} // namespace ringlore
