/*
 * Keeps a list of notes about unsaved changes for each vault file, keyed by a normalised path so
 * that links and relative paths to one file share an entry. remember appends a note and emits
 * remembered, while take and takeAll remove exactly what they return.
 */
#include "vault/LostChanges.h"

#include <QDir>
#include <QFileInfo>

namespace ringlore {

namespace {

// The file itself, whichever links lead to it; a file not there yet, by its folder's real place.
QString keyOf(const QString& vaultPath)
{
    const QFileInfo file(vaultPath);
    // canonicalFilePath is empty for a file that does not exist yet, which leads to the fallbacks
    // below.
    if (const QString real = file.canonicalFilePath(); !real.isEmpty())
        return real;
    const QString folder = file.absoluteDir().canonicalPath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
}

} // namespace

LostChanges& LostChanges::instance()
{
    // Allocated and never deleted, so no destructor runs for it at exit.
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
