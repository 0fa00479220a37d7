#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace ringlore {

class CloudStore;
class SyncEngine;

// The Profile pane: which account is signed in, how much of it the window holds, and
// Sign Out. Keeps nothing; reads the engine, the store and "accountEmail" when asked.
class AccountPaneModel : public QObject {
    Q_OBJECT

public:
    AccountPaneModel(SyncEngine& engine, CloudStore& store, QObject* parent = nullptr);

    static QString title() { return QStringLiteral("Profile"); }
    QString accountName() const; // as stored, else "Ringlore account"
    static QString accountCaption()
    {
        return QStringLiteral("Same account as Ringlore on your iPhone");
    }

    QString peopleCount() const;
    QString notesCount() const;
    QString openFollowUpsCount() const; // status not exactly "done"
    QString lastRefreshed() const;      // loadedAt, medium date and short time; "—" when none
    std::optional<QString> error() const;

    static QString lastRefreshedText(const std::optional<QDateTime>& loadedAt);

    // Forgets the session at once, then starts a sync cycle without waiting for it.
    void signOut();

signals:
    // Something the pane shows may read differently.
    void changed();

private:
    SyncEngine& m_engine;
    CloudStore& m_store;
};

} // namespace ringlore
