/*
 * Keeps the window's calls, store and sidebar in step with the engine. Engine and store signals
 * become signedInChanged, sidebarChanged and call reloads, and a Ticker rereads the calls while
 * content is on screen. Detached coroutines hold a QPointer to the model and stop after an await
 * if it is gone.
 */
#include "ui/window/MainWindowModel.h"

#include "account/AuthClient.h"
#include "platform/RunDetached.h"
#include "records/CloudStore.h"
#include "records/MacContacts.h"
#include "sync/SyncEngine.h"
#include "ui/UiLog.h"
#include "ui/call_list/RecentCalls.h"
#include "ui/settings/FullDiskAccess.h"

#include <QPointer>

namespace ringlore {

namespace {

// A free function with a QPointer, so the model may be destroyed during the sync; the engine
// pointer must stay valid.
QCoro::Task<void> syncThenLoad(QPointer<MainWindowModel> model, SyncEngine* engine)
{
    co_await engine->syncNow();
    if (model)
        co_await model->loadCalls();
}

} // namespace

MainWindowModel::MainWindowModel(SyncEngine& engine, std::unique_ptr<CloudStore> store,
                                 std::unique_ptr<MacContacts> macContacts, QObject* parent)
    : QObject(parent), m_engine(engine), m_store(std::move(store)),
      m_macContacts(std::move(macContacts)), m_signedIn(signedIn())
{
    connect(&engine, &SyncEngine::statusChanged, this, &MainWindowModel::engineChanged);
    connect(&engine, &SyncEngine::pendingCountChanged, this, &MainWindowModel::engineChanged);
    connect(&engine, &SyncEngine::accessOKChanged, this, &MainWindowModel::engineChanged);
    connect(&engine, &SyncEngine::lastSummaryChanged, this, &MainWindowModel::engineChanged);
    // Uploaded calls are in the call history: the list shows them now.
    connect(&engine, &SyncEngine::callsUploaded, this, [this] { runDetached(loadCalls(), lcUi); });
    connect(&engine.auth(), &AuthClient::tokensChanged, this, &MainWindowModel::engineChanged);

    for (auto signal :
         {&CloudStore::commitmentsChanged, &CloudStore::errorChanged, &CloudStore::loadedAtChanged})
        connect(m_store.get(), signal, this, &MainWindowModel::sidebarChanged);

    // Created idle; contentShown starts it.
    useCallRefreshTicker(Ticker::make());
}

void MainWindowModel::useCallRefreshTicker(std::unique_ptr<Ticker> ticker)
{
    // A running ticker is replaced by a running one at callRefresh. Assigning destroys the old
    // ticker and its connection.
    const bool active = m_callRefresh && m_callRefresh->isActive();
    m_callRefresh = std::move(ticker);
    connect(m_callRefresh.get(), &Ticker::fired, this, [this] { runDetached(loadCalls(), lcUi); });
    if (active)
        m_callRefresh->start(callRefresh);
}

MainWindowModel::~MainWindowModel() = default;

bool MainWindowModel::signedIn() const
{
    return m_engine.auth().tokens().has_value();
}

void MainWindowModel::setSelection(std::optional<SidebarItem> item)
{
    // nullopt selects missed.
    m_selection = item.value_or(SidebarItem::missed);
    emit selectionChanged();
}

SidebarBadges MainWindowModel::badges(const QDateTime& now) const
{
    int open = 0;
    for (const CloudCommitment& commitment : m_store->commitments()) {
        // Any status other than exactly "done", empty included, counts as open.
        if (commitment.status != QStringLiteral("done"))
            ++open;
    }
    return {recentMissedCount(m_calls, now), open};
}

FooterState MainWindowModel::footerState() const
{
    return {m_store->error(), m_engine.accessOK(), m_engine.status(), m_store->loadedAt()};
}

QCoro::Task<void> MainWindowModel::loadCalls()
{
    // For example, loads 1 and 2 overlap: when load 1's read returns, m_callLoads is 2, so it
    // drops its rows.
    const quint64 load = ++m_callLoads;
    QPointer<MainWindowModel> self(this);
    std::optional<std::vector<RawCallRow>> rows =
        co_await RecentCalls::readOffThread(CallHistoryReader::defaultPath());
    // self is checked first, since reading m_callLoads on a destroyed model is invalid.
    if (!self || load != m_callLoads)
        co_return;
    // nullopt rows mean the read failed: the list empties and the message depends on the engine's
    // access flag.
    m_calls = rows ? std::move(*rows) : std::vector<RawCallRow>();
    m_callsMessage =
        rows ? std::nullopt : std::optional(RecentCalls::failureMessage(m_engine.accessOK()));
    emit callsChanged();
    emit sidebarChanged();
}

QCoro::Task<void> MainWindowModel::checkAccessAndLoad()
{
    QPointer<MainWindowModel> self(this);
    const bool access = co_await FullDiskAccess::check();
    if (!self)
        co_return;
    // Set before loading, so a failed read's message reflects this probe.
    m_engine.setAccessOK(access);
    co_await loadCalls();
}

void MainWindowModel::refreshAll()
{
    runDetached(loadCalls(), lcUi);
    runDetached(m_store->reload(), lcUi);
}

QCoro::Task<void> MainWindowModel::reloadAfterSignIn()
{
    QPointer<MainWindowModel> self(this);
    co_await loadCalls();
    // The store reload is skipped if the model died during loadCalls.
    if (self)
        co_await m_store->reload();
}

QCoro::Task<void> MainWindowModel::reloadIfSignedIn()
{
    if (signedIn())
        co_await m_store->reload();
}

void MainWindowModel::syncNowAndReload()
{
    // this converts to the QPointer the coroutine checks.
    runDetached(syncThenLoad(this, &m_engine), lcUi);
}

void MainWindowModel::contentShown()
{
    m_callRefresh->start(callRefresh);
    runDetached(checkAccessAndLoad(), lcUi);
    runDetached(m_macContacts->refresh(), lcUi);
    // Does nothing while signed out.
    runDetached(reloadIfSignedIn(), lcUi);
}

void MainWindowModel::contentHidden()
{
    m_callRefresh->stop();
}

void MainWindowModel::contentRestored()
{
    m_callRefresh->start(callRefresh);
    runDetached(loadCalls(), lcUi);
}

void MainWindowModel::engineChanged()
{
    const bool now = signedIn();
    // signedInChanged and the store reload happen only on a real change. The sidebar is told on
    // every engine signal.
    if (now != m_signedIn) {
        m_signedIn = now;
        emit signedInChanged();
        runDetached(reloadIfSignedIn(), lcUi);
    }
    emit sidebarChanged();
}

} // namespace ringlore
