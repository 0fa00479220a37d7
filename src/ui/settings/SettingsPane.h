/*
 * Declares the main window's Settings pane. The constructor builds every widget, and the two
 * private slots repaint them from the model. The widget pointers are owned by Qt parents, not by
 * this class.
 */
#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace ringlore {

class FormSection;
class SettingsPaneModel;
class SyncEngine;

// The Settings pane inside the main window: call reading, call history access, and sync.
class SettingsPane : public QWidget {
    Q_OBJECT

public:
    SettingsPane(SyncEngine& engine, std::function<void()> onSyncNow, QWidget* parent = nullptr);

    SettingsPaneModel& model() const { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildCallReading();
    QWidget* buildAccess();
    QWidget* buildSync();
    void recheckAccess();
    void readSwitches();
    void render();

    SettingsPaneModel* m_model;
    // Null until the build functions run in the constructor. render() and readSwitches() rely on
    // them being set.
    QCheckBox* m_readIncoming = nullptr;
    QCheckBox* m_readOutgoing = nullptr;
    QLabel* m_access = nullptr;
    QLabel* m_accessCaption = nullptr;
    FormSection* m_sync = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_lastCall = nullptr;
    QLabel* m_waiting = nullptr;
    QPushButton* m_syncNow = nullptr;
};

} // namespace ringlore
