/*
 * Adapts the sync engine for the Settings pane. Engine signals are forwarded as the model's own:
 * state changes become changed, and the switch changes become switchesChanged. The getters turn
 * the engine's values into display text. Sync Now is passed to a callback supplied by the owner.
 */
#include "ui/settings/SettingsPaneModel.h"

#include "sync/SyncEngine.h"
#include "ui/common/SyncStatusText.h"

#include <QPointer>

namespace ringlore {

SettingsPaneModel::SettingsPaneModel(SyncEngine& engine, std::function<void()> onSyncNow,
                                     QObject* parent)
    : QObject(parent), m_engine(engine), m_onSyncNow(std::move(onSyncNow)), m_callReading(engine)
{
    // Signal-to-signal connections, so the pane repaints whenever any of these four engine values
    // changes.
    for (auto signal : {&SyncEngine::statusChanged, &SyncEngine::lastSummaryChanged,
                        &SyncEngine::pendingCountChanged, &SyncEngine::accessOKChanged})
        connect(&engine, signal, this, &SettingsPaneModel::changed);
    for (auto signal : {&SyncEngine::readIncomingChanged, &SyncEngine::readOutgoingChanged})
        connect(&engine, signal, this, &SettingsPaneModel::switchesChanged);
}

QString SettingsPaneModel::statusText(const SyncStatus& status)
{
    // The pane's own words for these states. The text for other states comes from
    // syncStatusText().
    return syncStatusText(status, {.needsPermission = QStringLiteral("Call history not readable"),
                                   .signedOut = QStringLiteral("Signed out"),
                                   .idle = QStringLiteral("Up to date"),
                                   .offline = QStringLiteral("Offline")});
}

QString SettingsPaneModel::status() const
{
    return statusText(m_engine.status());
}

std::optional<QString> SettingsPaneModel::lastCall() const
{
    // nullopt before any call summary exists. The pane then hides the row.
    return m_engine.lastSummary();
}

QString SettingsPaneModel::waitingToUpload() const
{
    // Shown as a plain decimal, so an empty queue reads "0".
    return QString::number(m_engine.pendingCount());
}

bool SettingsPaneModel::canSyncNow(const SyncStatus& status)
{
    return status.kind() != SyncStatus::Kind::Syncing;
}

bool SettingsPaneModel::canSyncNow() const
{
    return canSyncNow(m_engine.status());
}

void SettingsPaneModel::syncNow()
{
    // An empty callback leaves the button without effect.
    if (m_onSyncNow)
        m_onSyncNow();
}

} // namespace ringlore
