#include "ui/settings/SettingsPaneModel.h"

#include "sync/SyncEngine.h"
#include "ui/settings/FullDiskAccess.h"

#include <QPointer>

namespace ringlore {

SettingsPaneModel::SettingsPaneModel(SyncEngine& engine, std::function<void()> onSyncNow,
                                     QObject* parent)
    : QObject(parent), m_engine(engine), m_onSyncNow(std::move(onSyncNow))
{
    for (auto signal : {&SyncEngine::statusChanged, &SyncEngine::lastSummaryChanged,
                        &SyncEngine::pendingCountChanged, &SyncEngine::accessOKChanged})
        connect(&engine, signal, this, &SettingsPaneModel::changed);
    for (auto signal : {&SyncEngine::readIncomingChanged, &SyncEngine::readOutgoingChanged})
        connect(&engine, signal, this, &SettingsPaneModel::switchesChanged);
}

QString SettingsPaneModel::statusText(const SyncStatus& status)
{
    switch (status.kind()) {
    case SyncStatus::Kind::NeedsPermission:
        return QStringLiteral("Call history not readable");
    case SyncStatus::Kind::SignedOut:
        return QStringLiteral("Signed out");
    case SyncStatus::Kind::Idle:
        return QStringLiteral("Up to date");
    case SyncStatus::Kind::Syncing:
        return QStringLiteral("Syncing…");
    case SyncStatus::Kind::Offline:
        return QStringLiteral("Offline");
    case SyncStatus::Kind::Error:
        return status.errorText();
    }
    return {};
}

bool SettingsPaneModel::readIncoming() const
{
    return m_engine.readIncoming();
}

void SettingsPaneModel::setReadIncoming(bool on)
{
    m_engine.setReadIncoming(on);
}

bool SettingsPaneModel::readOutgoing() const
{
    return m_engine.readOutgoing();
}

void SettingsPaneModel::setReadOutgoing(bool on)
{
    m_engine.setReadOutgoing(on);
}

QString SettingsPaneModel::accessValue() const
{
    return m_engine.accessOK() ? QStringLiteral("Readable") : QStringLiteral("Not readable");
}

QString SettingsPaneModel::accessCaption() const
{
    return FullDiskAccess::accessCaption(m_engine.accessOK());
}

QString SettingsPaneModel::status() const
{
    return statusText(m_engine.status());
}

std::optional<QString> SettingsPaneModel::lastCall() const
{
    return m_engine.lastSummary();
}

QString SettingsPaneModel::waitingToUpload() const
{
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

QCoro::Task<void> SettingsPaneModel::recheckAccess()
{
    return FullDiskAccess::recheck(m_engine);
}

void SettingsPaneModel::syncNow()
{
    if (m_onSyncNow)
        m_onSyncNow();
}

} // namespace ringlore
