#include "vault/LostChanges.h"

#include <QFileInfo>

namespace ringlore {

namespace {

QString keyOf(const QString& vaultPath)
{
    return QFileInfo(vaultPath).absoluteFilePath();
}

} // namespace

LostChanges& LostChanges::instance()
{
    static LostChanges* const lost = new LostChanges;
    return *lost;
}

void LostChanges::remember(const QString& vaultPath, QString what)
{
    m_lost[keyOf(vaultPath)].append(std::move(what));
    emit remembered(keyOf(vaultPath));
}

QStringList LostChanges::take(const QString& vaultPath)
{
    const auto found = m_lost.find(keyOf(vaultPath));
    if (found == m_lost.end())
        return {};
    QStringList lost = std::move(found->second);
    m_lost.erase(found);
    return lost;
}

QStringList LostChanges::takeAll()
{
    QStringList lost;
    for (auto& [path, changes] : m_lost)
        lost += changes;
    m_lost.clear();
    return lost;
}

} // namespace ringlore
