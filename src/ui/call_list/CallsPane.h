#pragma once

#include "ui/common/SidebarItem.h"

#include <QPointer>
#include <QWidget>

class QDialog;
class QStackedWidget;

namespace ringlore {

class CallsPaneModel;
class CloudStore;
class ContentUnavailableView;
class MacContacts;
class PaneHeader;
class PaneListView;
class PaneNavigator;

// The Missed Calls, All Calls, Incoming and Outgoing panes: the calls handed to its model by
// day, the contacts banner, and the sheets that edit a call or add a note for its person.
class CallsPane : public QWidget {
    Q_OBJECT

public:
    CallsPane(SidebarItem item, CloudStore& store, MacContacts& contacts, PaneNavigator& navigator,
              QWidget* parent = nullptr);

    // Takes the calls through CallsPaneModel::setCalls.
    CallsPaneModel& model() const { return *m_model; }

private:
    QWidget* buildList(MacContacts& contacts);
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
