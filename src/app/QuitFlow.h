#pragma once

#include "platform/Ticker.h"
#include "vault/VaultWriter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace ringlore {

// What quitting does, whichever way the user asked: the windows go at once, and the program
// ends once the Private Space writers have nothing left to do; meanwhile a change waits for
// another copy of the program as long as it takes. When changes still wait a moment later, the
// saving window says how many and why, and offers to quit without them; even then the program
// ends only after a write under way has ended. Changes that could not be saved after all (the
// disk failed, another copy changed the item) are shown before the program ends.
class QuitFlow : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds moment{1000}; // before the saving window shows
    static constexpr std::chrono::milliseconds pollInterval{100};

    // Where the flow reads what the writers still do, and tells them how long to wait and when
    // to give up. What was not saved leaves out what the user gave up.
    struct Writers {
        std::function<VaultWriter::Progress()> progress;
        std::function<void()> waitWithoutBound;
        std::function<void()> abandon;
        // What was not saved after its vault was left, each in a sentence.
        std::function<QStringList()> takeLost;
    };
    // The writers of this program's vault files.
    static Writers vaultWriters();

    QuitFlow(Writers writers, Ticker::Factory timers, QObject* parent = nullptr);

    // The first call starts the flow; later ones do nothing.
    void quit();
    // The saving window's button: gives up every change not yet started.
    void quitWithoutSaving();
    // The saving window's button once it shows what was not saved.
    void quitAfterLoss();

    bool started() const { return m_stage != Stage::running; }
    bool windowShown() const
    {
        return m_stage == Stage::showing || m_stage == Stage::abandoning || m_stage == Stage::lost;
    }
    bool canQuitWithoutSaving() const { return m_stage == Stage::showing; }
    // The window shows what was not saved, and waits for the user's Quit.
    bool showsLoss() const { return m_stage == Stage::lost; }
    // The window's title; how many changes wait, and why they wait.
    QString title() const;
    QString changesText() const;
    QString reasonText() const;

signals:
    // The flow started: every other window goes.
    void begun();
    // The saving window's state or texts changed.
    void changed();
    // Nothing runs any more: the program may end.
    void finished();

private:
    enum class Stage { running, waiting, showing, abandoning, lost, finished };

    void poll();
    void showWindow();
    // The writers are done: after the results they posted are taken in, what they did not save
    // shows, or the flow finishes.
    void settle();
    void finish();

    Writers m_writers;
    Ticker::Factory m_timers;
    Stage m_stage = Stage::running;
    VaultWriter::Progress m_progress;
    bool m_settling = false;
    QStringList m_lost;
    std::unique_ptr<Ticker> m_poll;
    std::unique_ptr<Ticker> m_moment;
};

} // namespace ringlore
