#pragma once

#include <QWidget>

class QLabel;
class QListWidget;

namespace ringlore {

class MainWindowModel;

// The sidebar column: the five sections of destinations with their badges, and the status
// footer under the list. Selecting a row sets the window's selection.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(MainWindowModel& window, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateWidth();
    void fill();
    void render();
    void selectionPicked();

    MainWindowModel& m_window;
    QListWidget* m_list;
    QLabel* m_dot;
    QLabel* m_footerText;
};

} // namespace ringlore
