#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

namespace ringlore {

class SyncEngine;

// What the Settings window and the Settings pane both show: the two call-reading switches
// (stored in the user defaults) and the call history access row with its re-check.
class CallReadingSettings {
public:
    explicit CallReadingSettings(SyncEngine& engine);

    bool readIncoming() const;
    void setReadIncoming(bool on);
    bool readOutgoing() const;
    void setReadOutgoing(bool on);

    QString accessValue() const;   // "Readable" or "Not readable"
    QString accessCaption() const; // where the database is read from, or what to do

    // Probes the call history and stores the answer in the engine's accessOK.
    QCoro::Task<void> recheckAccess(); // the probe runs off the GUI thread

private:
    SyncEngine& m_engine;
};

} // namespace ringlore
