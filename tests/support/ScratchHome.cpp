/*
 * Sets up a private home in a temporary folder, with a runtime folder that only its owner may
 * enter, and points HOME and the XDG variables into it. setEnv records each variable's first
 * value, or its absence, so that the destructor can put the environment back as it was.
 */
#include "support/ScratchHome.h"

#include <QDir>

namespace ringlore::test {

ScratchHome::ScratchHome()
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("HOME", m_dir.path());
    setEnv("XDG_DATA_HOME", m_dir.path() + QStringLiteral("/.local/share"));
    setEnv("XDG_CONFIG_HOME", m_dir.path() + QStringLiteral("/.config"));
    setEnv("XDG_CACHE_HOME", m_dir.path() + QStringLiteral("/.cache"));
    setEnv("XDG_RUNTIME_DIR", runtimeDir());
}

ScratchHome::~ScratchHome()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString ScratchHome::runtimeDir() const
{
    return m_dir.path() + QStringLiteral("/runtime");
}

QString ScratchHome::callHistoryPath() const
{
    return m_dir.path() +
           QStringLiteral("/Library/Application Support/CallHistoryDB/CallHistory.storedata");
}

QString ScratchHome::settingsPath() const
{
    return m_dir.path() + QStringLiteral("/settings.ini");
}

void ScratchHome::setEnv(const char* name, const QString& value)
{
    // Only the first change of a name is saved, because a second set would otherwise overwrite the
    // value to restore with a scratch path.
    if (!m_saved.contains(name))
        m_saved[name] =
            qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    qputenv(name, value.toUtf8());
}

} // namespace ringlore::test
