/*
 * Backs the Settings window. It reads sign-in state and the stored e-mail from the engine, feeds
 * the sign-in form, and starts the call-history access probe each time refresh() runs. The form is
 * built without a follow-up action, and its services come from the engine.
 */
#include "ui/settings/SettingsModel.h"

#include "account/AuthClient.h"
#include "platform/RunDetached.h"
#include "platform/Settings.h"
#include "sync/SyncEngine.h"
#include "ui/UiLog.h"

#include <QPointer>

namespace ringlore {

SettingsModel::SettingsModel(SyncEngine& engine, std::shared_ptr<SignInProviders> providers,
                             QObject* parent)
    : QObject(parent), m_engine(engine),
      m_form(SignInForm::servicesOf(engine, std::move(providers)), SignInWording::settingsWindow),
      m_callReading(engine)
{
}

bool SettingsModel::signedIn() const
{
    // Signed in means tokens are held, whether or not they are still valid on the server.
    return m_engine.auth().tokens().has_value();
}

QString SettingsModel::signedInAs() const
{
    return m_engine.settings()
        .stringValue(AuthClient::accountEmailKey)
        .value_or(QStringLiteral("—"));
}

void SettingsModel::refresh()
{
    m_form.setEmail(
        m_engine.settings().stringValue(AuthClient::accountEmailKey).value_or(QString()));
    // Started without waiting, so refresh() returns before the probe ends.
    runDetached(m_callReading.recheckAccess(), lcUi);
}

void SettingsModel::signOut()
{
    m_engine.auth().signOut();
    // The sync cycle is started and not awaited.
    runDetached(m_engine.syncNow(), lcUi);
}

} // namespace ringlore
