#include "ui/settings/SettingsModel.h"

#include "account/AuthClient.h"
#include "platform/Settings.h"
#include "sync/SyncEngine.h"
#include "ui/settings/FullDiskAccess.h"

#include <QPointer>

namespace ringlore {

SettingsModel::SettingsModel(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
                             QObject* parent)
    : QObject(parent), m_engine(engine),
      m_form(SignInForm::servicesOf(engine, std::move(providers)), SignInWording::settingsWindow)
{
}

bool SettingsModel::signedIn() const
{
    return m_engine.auth().tokens().has_value();
}

QString SettingsModel::signedInAs() const
{
    return m_engine.settings()
        .stringValue(AuthClient::accountEmailKey)
        .value_or(QStringLiteral("—"));
}

bool SettingsModel::readIncoming() const
{
    return m_engine.readIncoming();
}

void SettingsModel::setReadIncoming(bool on)
{
    m_engine.setReadIncoming(on);
}

bool SettingsModel::readOutgoing() const
{
    return m_engine.readOutgoing();
}

void SettingsModel::setReadOutgoing(bool on)
{
    m_engine.setReadOutgoing(on);
}

QString SettingsModel::accessValue() const
{
    return m_engine.accessOK() ? QStringLiteral("Readable") : QStringLiteral("Not readable");
}

QString SettingsModel::accessCaption() const
{
    return FullDiskAccess::accessCaption(m_engine.accessOK());
}

void SettingsModel::refresh()
{
    m_form.setEmail(
        m_engine.settings().stringValue(AuthClient::accountEmailKey).value_or(QString()));
    QCoro::Task<void> probe = recheckAccess(); // runs on by itself; not awaited
    Q_UNUSED(probe);
}

QCoro::Task<void> SettingsModel::recheckAccess()
{
    return FullDiskAccess::recheck(m_engine);
}

void SettingsModel::signOut()
{
    m_engine.auth().signOut();
    QCoro::Task<void> cycle = m_engine.syncNow(); // runs on by itself; not awaited
    Q_UNUSED(cycle);
}

} // namespace ringlore
