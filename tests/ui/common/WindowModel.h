#pragma once

#include "fakes/SyncEngineHarness.h"

#include <memory>

namespace ringlore {
class MainWindowModel;
}

namespace ringlore::test {

// A main window model over the harness's engine, with its own store on the fake backend and a
// contacts map whose source the user refused.
std::unique_ptr<MainWindowModel> windowModel(SyncEngineHarness& harness);

} // namespace ringlore::test
