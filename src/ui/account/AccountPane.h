#pragma once

#include <QWidget>

class QLabel;

namespace ringlore {

class AccountPaneModel;
class CloudStore;
class SyncEngine;

// The Profile pane: the signed-in account, counts of the window's records, and Sign Out.
class AccountPane : public QWidget {
    Q_OBJECT

public:
    AccountPane(SyncEngine& engine, CloudStore& store, QWidget* parent = nullptr);

    AccountPaneModel& model() const { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildDataSection();
    void render();

    AccountPaneModel* m_model;
    QLabel* m_name = nullptr;
    QLabel* m_people = nullptr;
    QLabel* m_notes = nullptr;
    QLabel* m_openFollowUps = nullptr;
    QLabel* m_lastRefreshed = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace ringlore
