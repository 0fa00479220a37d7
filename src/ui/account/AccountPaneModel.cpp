/*
 * Backs the Profile pane by reading live values on demand from the sync engine, its settings and
 * the cloud store, and turning them into display strings. The constructor forwards ten engine and
 * store signals into one changed signal, on which the pane re-reads everything.
 */
#include "ui/account/AccountPaneModel.h"

#include "account/AuthClient.h"
#include "platform/RunDetached.h"
#include "platform/Settings.h"
#include "records/CloudStore.h"
#include "records/StoredDate.h"
#include "sync/SyncEngine.h"
#include "ui/UiLog.h"

namespace ringlore {

AccountPaneModel::AccountPaneModel(SyncEngine& engine, CloudStore& store, QObject* parent)
    : QObject(parent), m_engine(engine), m_store(store)
{
    for (auto signal : {&SyncEngine::statusChanged, &SyncEngine::lastSummaryChanged,
                        &SyncEngine::pendingCountChanged, &SyncEngine::accessOKChanged})
        connect(&engine, signal, this, &AccountPaneModel::changed);
    for (auto signal : {&CloudStore::peopleChanged, &CloudStore::interactionsChanged,
                        &CloudStore::commitmentsChanged, &CloudStore::loadingChanged,
                        &CloudStore::errorChanged, &CloudStore::loadedAtChanged})
        connect(&store, signal, this, &AccountPaneModel::changed);
}

QString AccountPaneModel::accountName() const
{
    // The e-mail is read under AuthClient's key on every call, so a new value appears at the next
    // render even without a signal.
    return m_engine.settings()
        .stringValue(AuthClient::accountEmailKey)
        .value_or(QStringLiteral("Ringlore account"));
}

QString AccountPaneModel::peopleCount() const
{
    return QString::number(m_store.people().size());
}

QString AccountPaneModel::notesCount() const
{
    return QString::number(m_store.interactions().size());
}

QString AccountPaneModel::openFollowUpsCount() const
{
    qsizetype open = 0;
    for (const CloudCommitment& commitment : m_store.commitments()) {
        // Any status other than exactly "done" counts as open, including empty or differently
        // cased values.
        if (commitment.status != QLatin1String("done"))
            ++open;
    }
    return QString::number(open);
}

QString AccountPaneModel::lastRefreshed() const
{
    return lastRefreshedText(m_store.loadedAt());
}

std::optional<QString> AccountPaneModel::error() const
{
    return m_store.error();
}

QString AccountPaneModel::lastRefreshedText(const std::optional<QDateTime>& loadedAt)
{
    // A missing loadedAt passes nullopt straight to formatDate; otherwise the time is first turned
    // into stored date text.
    return formatDate(loadedAt ? std::optional(storedDateText(*loadedAt)) : std::nullopt);
}

void AccountPaneModel::signOut()
{
    // The session is dropped synchronously before the sync starts, so the cycle begins after
    // sign-out; runDetached gets lcUi as its log category.
    m_engine.auth().signOut();
    runDetached(m_engine.syncNow(), lcUi);
}

} // namespace ringlore
