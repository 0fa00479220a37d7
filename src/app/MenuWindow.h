#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ringlore {

class SyncEngine;

// The tray icon's menu, as a small frameless window: the sync state, the newest call and the
// queue, and the app's commands.
class MenuWindow : public QWidget {
    Q_OBJECT

public:
    explicit MenuWindow(SyncEngine& engine, QWidget* parent = nullptr);

    // Shows the window with its top edge at anchor (clamped to the screen).
    void popUp(const QPoint& anchor);

signals:
    void openMainWindowRequested();
    void openSettingsRequested();
    void quitRequested();

private:
    void render();

    SyncEngine& m_engine;
    QLabel* m_dot;
    QLabel* m_status;
    QLabel* m_summary;
    QLabel* m_pending;
    QPushButton* m_syncNow;
};

} // namespace ringlore
