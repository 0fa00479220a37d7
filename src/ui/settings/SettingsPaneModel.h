#pragma once

#include "sync/SyncStatus.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {

class SyncEngine;

// The in-window Settings pane: the two call-reading switches (stored in the user defaults),
// the call history access row with its re-check, and the sync state with Sync Now.
class SettingsPaneModel : public QObject {
    Q_OBJECT

public:
    SettingsPaneModel(SyncEngine& engine, std::function<void()> onSyncNow,
                      QObject* parent = nullptr);

    static QString title() { return QStringLiteral("Settings"); }
    // This pane's own words for the engine's state.
    static QString statusText(const SyncStatus& status);
    // Sync Now is offered in every state but syncing.
    static bool canSyncNow(const SyncStatus& status);

    bool readIncoming() const;
    void setReadIncoming(bool on);
    bool readOutgoing() const;
    void setReadOutgoing(bool on);

    QString accessValue() const;   // "Readable" or "Not readable"
    QString accessCaption() const; // where the database is read from, or what to do
    QString status() const;
    std::optional<QString> lastCall() const;
    QString waitingToUpload() const;
    bool canSyncNow() const;

    // Probes the call history and stores the answer in the engine's accessOK.
    QCoro::Task<void> recheckAccess(); // the probe runs off the GUI thread
    void syncNow();

signals:
    // The engine published a change.
    void changed();
    // A call-reading switch was written, here or in the Settings window.
    void switchesChanged();

private:
    SyncEngine& m_engine;
    std::function<void()> m_onSyncNow;
};

} // namespace ringlore
