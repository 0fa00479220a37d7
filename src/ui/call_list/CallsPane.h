#pragma once

#include "ui/window/SidebarItem.h"

#include <QPointer>
#include <QWidget>

class QDialog;
class QStackedWidget;

namespace ringlore {

class CallsPaneModel;
class ContentUnavailableView;
class MainWindowModel;
class PaneHeader;
class PaneListView;
class PaneNavigator;

// The Missed Calls, All Calls, Incoming and Outgoing panes: the window's calls by day,
// the contacts banner, and the sheets that edit a call or add a note for its person.
class CallsPane : public QWidget {
    Q_OBJECT

public:
    CallsPane(SidebarItem item, MainWindowModel& window, PaneNavigator& navigator,
              QWidget* parent = nullptr);

    CallsPaneModel& model() const { return *m_model; }

private:
    QWidget* buildList(MainWindowModel& window);
    void showMenu(const QModelIndex& index, const QPoint& globalPos);
    void openCallEditor();
    void openNoteEditor();
    void render();

    CallsPaneModel* m_model;
    PaneNavigator& m_navigator;
    PaneHeader* m_header;
    QStackedWidget* m_body;
    QWidget* m_listPage;
    QWidget* m_banner;
    PaneListView* m_list;
    ContentUnavailableView* m_placeholder;
    QPointer<QDialog> m_callSheet;
    QPointer<QDialog> m_noteSheet;
};

} // namespace ringlore
