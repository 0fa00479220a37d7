#pragma once

#include "sync/SyncStatus.h"
#include "ui/settings/CallReadingSettings.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {

class SyncEngine;

// The in-window Settings pane: call reading and access as in the Settings window, and the
// sync state with Sync Now.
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

    CallReadingSettings& callReading() { return m_callReading; }

    QString status() const;
    std::optional<QString> lastCall() const;
    QString waitingToUpload() const;
    bool canSyncNow() const;

    void syncNow();

signals:
    // The engine published a change.
    void changed();
    // A call-reading switch was written, here or in the Settings window.
    void switchesChanged();

private:
    SyncEngine& m_engine;
    std::function<void()> m_onSyncNow;
    CallReadingSettings m_callReading;
};

} // namespace ringlore
