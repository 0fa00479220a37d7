#pragma once

#include "ui/common/SidebarItem.h"

#include <functional>

class QWidget;

namespace ringlore {

class DetailStack;
class MainWindowModel;

// Builds the root pane of the detail column for a sidebar item. The pane gets the part of the
// window's state it shows (calls, callsMessage, store, contacts, engine) from window, kept
// fed from its signals; it pushes person and note views onto stack. nullptr leaves the
// column empty.
using PaneFactory =
    std::function<QWidget*(SidebarItem item, MainWindowModel& window, DetailStack& stack)>;

} // namespace ringlore
