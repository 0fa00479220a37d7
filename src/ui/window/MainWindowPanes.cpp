/*
 * Builds the root pane of the detail column for each sidebar item. mainWindowPanes returns a
 * factory that, on each call, makes a DetailNavigator over the window and the detail stack. It
 * then asks paneFor for the widget matching the item and hands the navigator to that pane as its
 * child. Call panes are fed the window's calls through a connection to callsChanged. The other
 * panes take the store, the engine or the navigator directly.
 */
#include "ui/window/MainWindowPanes.h"

#include "ui/account/AccountPane.h"
#include "ui/call_list/CallsPane.h"
#include "ui/call_list/CallsPaneModel.h"
#include "ui/followups/FollowUpsPane.h"
#include "ui/notes/NotesPane.h"
#include "ui/people/PeoplePane.h"
#include "ui/settings/SettingsPane.h"
#include "ui/window/DetailNavigator.h"
#include "ui/window/MainWindowModel.h"

#include <memory>

namespace ringlore {

namespace {

// A calls pane over the window's calls, fed again whenever they are read.
QWidget* callsPane(SidebarItem item, MainWindowModel& window, PaneNavigator& navigator)
{
    auto* pane = new CallsPane(item, window.store(), window.macContacts(), navigator);
    CallsPaneModel* model = &pane->model();
    // Captures the model pointer and the window by reference. The connection below uses the model
    // as its context, so it goes away with the pane's model.
    auto feed = [model, &window] { model->setCalls(window.calls(), window.callsMessage()); };
    QObject::connect(&window, &MainWindowModel::callsChanged, model, feed);
    // One feed now, so the pane opens with the current calls instead of waiting for the next
    // callsChanged.
    feed();
    return pane;
}

QWidget* paneFor(SidebarItem item, MainWindowModel& window, PaneNavigator& navigator)
{
    CloudStore& store = window.store();
    switch (item) {
    case SidebarItem::missed:
    case SidebarItem::recents:
    case SidebarItem::incoming:
    case SidebarItem::outgoing:
        return callsPane(item, window, navigator);
    case SidebarItem::people:
    case SidebarItem::favorites:
        // Favorites is the people pane with its flag set; people gets the same pane unflagged.
        return new PeoplePane(store, item == SidebarItem::favorites, navigator);
    case SidebarItem::notes:
        return new NotesPane(store, navigator);
    case SidebarItem::followUps:
    case SidebarItem::completed:
        return new FollowUpsPane(store, item == SidebarItem::completed);
    case SidebarItem::account:
        return new AccountPane(window.engine(), store);
    case SidebarItem::settings:
        // The window is captured by reference, so the callback relies on the window outliving the
        // settings pane.
        return new SettingsPane(window.engine(), [&window] { window.syncNowAndReload(); });
    case SidebarItem::privateSpace:
        // No widget here leaves the column empty.
        return nullptr;
    }
    // Reached only for a value outside the enumerators listed above.
    return nullptr;
}

} // namespace

PaneFactory mainWindowPanes()
{
    return [](SidebarItem item, MainWindowModel& window, DetailStack& stack) -> QWidget* {
        // Held in a unique_ptr so the navigator is freed when no pane comes back.
        auto navigator = std::make_unique<DetailNavigator>(window, stack);
        QWidget* pane = paneFor(item, window, *navigator);
        if (pane) // the navigator lives as long as the pane and the views pushed over it
            navigator.release()->setParent(pane);
        return pane;
    };
}

} // namespace ringlore
