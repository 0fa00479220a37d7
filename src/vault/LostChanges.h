#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>

namespace ringlore {

// What became of changes to the Private Space that were not saved after the store that made
// them was locked or left: which kind of item and why, never a secret. Kept in memory by vault
// file (the file itself, whichever links lead to it) until a store of that vault in this
// program takes them to show. Main thread only.
class LostChanges : public QObject {
    Q_OBJECT

public:
    static LostChanges& instance();

    void remember(const QString& vaultPath, QString what);
    // What was remembered for the vault, oldest first; forgotten once taken.
    QStringList take(const QString& vaultPath);
    // The same for every vault: for a program about to end.
    QStringList takeAll();

signals:
    void remembered(const QString& vaultPath);

private:
    std::map<QString, QStringList> m_lost;
};

} // namespace ringlore
