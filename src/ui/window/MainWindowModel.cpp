#include "ui/window/MainWindowModel.h"

#include "account/AuthClient.h"
#include "records/CloudStore.h"
#include "records/MacContacts.h"
#include "sync/SyncEngine.h"
#include "ui/call_list/RecentCalls.h"
#include "ui/settings/FullDiskAccess.h"

#include <QPointer>

namespace ringlore {

namespace {

// Detached work: the task runs to its end without anyone awaiting it.
void startDetached(QCoro::Task<void> task)
{
    Q_UNUSED(task);
}

QCoro::Task<void> syncThenLoad(QPointer<MainWindowModel> model, SyncEngine* engine)
{
    co_await engine->syncNow();
    if (model)
        model->loadCalls();
}

} // namespace

MainWindowModel::MainWindowModel(SyncEngine& engine, std::unique_ptr<CloudStore> store,
                                 std::unique_ptr<MacContacts> macContacts, QObject* parent)
    : QObject(parent), m_engine(engine), m_store(std::move(store)),
      m_macContacts(std::move(macContacts)), m_lastSummary(engine.lastSummary()),
      m_signedIn(signedIn())
{
    connect(&engine, &SyncEngine::statusChanged, this, &MainWindowModel::engineChanged);
    connect(&engine, &SyncEngine::pendingCountChanged, this, &MainWindowModel::engineChanged);
    connect(&engine, &SyncEngine::accessOKChanged, this, &MainWindowModel::engineChanged);
    connect(&engine, &SyncEngine::lastSummaryChanged, this, &MainWindowModel::summaryChanged);
    connect(&engine.auth(), &AuthClient::tokensChanged, this, &MainWindowModel::engineChanged);

    for (auto signal :
         {&CloudStore::commitmentsChanged, &CloudStore::errorChanged, &CloudStore::loadedAtChanged})
        connect(m_store.get(), signal, this, &MainWindowModel::sidebarChanged);

    m_callRefresh.setInterval(callRefreshMs);
    m_callRefresh.setTimerType(Qt::PreciseTimer);
    connect(&m_callRefresh, &QTimer::timeout, this, &MainWindowModel::loadCalls);
    m_callRefresh.start();
}

MainWindowModel::~MainWindowModel() = default;

bool MainWindowModel::signedIn() const
{
    return m_engine.auth().tokens().has_value();
}

void MainWindowModel::setSelection(std::optional<SidebarItem> item)
{
    m_selection = item.value_or(SidebarItem::missed);
    emit selectionChanged();
}

SidebarBadges MainWindowModel::badges(const QDateTime& now) const
{
    int open = 0;
    for (const CloudCommitment& commitment : m_store->commitments()) {
        if (commitment.status != QStringLiteral("done"))
            ++open;
    }
    return {recentMissedCount(m_calls, now), open};
}

FooterState MainWindowModel::footerState() const
{
    return {m_store->error(), m_engine.accessOK(), m_engine.status(), m_store->loadedAt()};
}

void MainWindowModel::loadCalls()
{
    RecentCalls recent = RecentCalls::load(m_reader, m_engine.accessOK());
    m_calls = std::move(recent.calls);
    m_callsMessage = std::move(recent.message);
    emit callsChanged();
    emit sidebarChanged();
}

void MainWindowModel::checkAccessAndLoad()
{
    m_engine.setAccessOK(FullDiskAccess::hasAccess());
    loadCalls();
}

void MainWindowModel::refreshAll()
{
    loadCalls();
    startDetached(m_store->reload());
}

QCoro::Task<void> MainWindowModel::reloadAfterSignIn()
{
    loadCalls();
    co_await m_store->reload();
}

QCoro::Task<void> MainWindowModel::reloadIfSignedIn()
{
    if (signedIn())
        co_await m_store->reload();
}

void MainWindowModel::syncNowAndReload()
{
    startDetached(syncThenLoad(this, &m_engine));
}

void MainWindowModel::contentShown()
{
    checkAccessAndLoad();
    startDetached(m_macContacts->refresh());
    startDetached(reloadIfSignedIn());
}

void MainWindowModel::engineChanged()
{
    const bool now = signedIn();
    if (now != m_signedIn) {
        m_signedIn = now;
        emit signedInChanged();
        startDetached(reloadIfSignedIn());
    }
    emit sidebarChanged();
}

void MainWindowModel::summaryChanged()
{
    const std::optional<QString> summary = m_engine.lastSummary();
    if (summary != m_lastSummary) {
        m_lastSummary = summary;
        loadCalls();
    }
    engineChanged();
}

} // namespace ringlore
