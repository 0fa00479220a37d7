#pragma once

#include "ui/common/RecordPane.h"

namespace ringlore {

class CloudStore;
class PaneNavigator;
class PeoplePaneModel;

// The People and Favorites panes: a searchable list of people; a row opens the person.
class PeoplePane : public RecordPane {
    Q_OBJECT

public:
    PeoplePane(CloudStore& store, bool favoritesOnly, PaneNavigator& navigator,
               QWidget* parent = nullptr);

    PeoplePaneModel& model() const { return *m_model; }

private:
    void render();

    PeoplePaneModel* m_model;
};

} // namespace ringlore
