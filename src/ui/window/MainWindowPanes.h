#pragma once

#include "ui/window/PaneFactory.h"

namespace ringlore {

// The pane of each sidebar item, with navigation onto the window's detail stack. Private
// Space has no pane here: its views live above this library and the app adds them.
PaneFactory mainWindowPanes();

} // namespace ringlore
