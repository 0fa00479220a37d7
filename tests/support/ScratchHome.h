#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <optional>

namespace ringlore::test {

// Points HOME and the XDG directories at a fresh temporary tree for the life of the
// object, so no test touches the real home. Restores the environment afterwards.
class ScratchHome {
public:
    ScratchHome();
    ~ScratchHome();
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString runtimeDir() const;
    QString callHistoryPath() const; // the database location under this home
    QString settingsPath() const;    // an INI file for ringlore::Settings

private:
    void setEnv(const char* name, const QString& value);

    QTemporaryDir m_dir;
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

} // namespace ringlore::test
