/*
 * Gives the settings screens one place to read and set the two call-reading switches and the
 * access state. Each of these is forwarded to the SyncEngine, and only the access row's text is
 * formed here.
 */
#include "ui/settings/CallReadingSettings.h"

#include "sync/SyncEngine.h"
#include "ui/settings/FullDiskAccess.h"

namespace ringlore {

CallReadingSettings::CallReadingSettings(SyncEngine& engine) : m_engine(engine) {}

bool CallReadingSettings::readIncoming() const
{
    return m_engine.readIncoming();
}

void CallReadingSettings::setReadIncoming(bool on)
{
    m_engine.setReadIncoming(on);
}

bool CallReadingSettings::readOutgoing() const
{
    return m_engine.readOutgoing();
}

void CallReadingSettings::setReadOutgoing(bool on)
{
    m_engine.setReadOutgoing(on);
}

QString CallReadingSettings::accessValue() const
{
    // The access value reflects the engine's last stored result and does not probe again.
    // recheckAccess is what refreshes it.
    return m_engine.accessOK() ? QStringLiteral("Readable") : QStringLiteral("Not readable");
}

QString CallReadingSettings::accessCaption() const
{
    return FullDiskAccess::accessCaption(m_engine.accessOK());
}

QCoro::Task<void> CallReadingSettings::recheckAccess()
{
    return FullDiskAccess::recheck(m_engine);
}

} // namespace ringlore
