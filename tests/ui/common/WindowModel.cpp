/*
 * Builds a main window model for tests from the harness's engine, a cloud store whose client
 * reaches the fake backend with the engine's auth, and a contacts map whose source chooser never
 * picks a file.
 */
#include "ui/common/WindowModel.h"

#include "account/FirestoreClient.h"
#include "records/CloudStore.h"
#include "records/MacContacts.h"
#include "ui/window/MainWindowModel.h"

namespace ringlore::test {

namespace {

// A source chooser that finishes at once with no choice, as if the user had refused.
QCoro::Task<std::optional<QString>> refuseChoice()
{
    co_return std::nullopt;
}

} // namespace

std::unique_ptr<MainWindowModel> windowModel(SyncEngineHarness& harness)
{
    // Stores an empty source so the contacts map starts without one, whatever an earlier run left
    // in the settings.
    harness.settings->setValue(QString::fromLatin1(MacContacts::sourceKey), QString());
    CloudStore::Environment storeEnv;
    storeEnv.client = std::make_unique<FirestoreClient>(harness.engine->auth(), *harness.network,
                                                        harness.backend.baseUrl());
    auto store = std::make_unique<CloudStore>(harness.engine->auth(), std::move(storeEnv));
    auto contacts = std::make_unique<MacContacts>(harness.settings, refuseChoice);
    return std::make_unique<MainWindowModel>(*harness.engine, std::move(store),
                                             std::move(contacts));
}

} // namespace ringlore::test
