/*
 * Runs the quit as a state machine, running to waiting, then showing or abandoning, then lost or
 * finished, driven by two tickers from the injected factory. quit tells the writers to wait
 * without bound and polls their progress every pollInterval; after a one-shot moment the saving
 * window shows unless the writers are already done. When progress reports no work, settle is
 * queued once; it stops both tickers and finishes, or holds in lost until quitAfterLoss.
 */
#include "app/QuitFlow.h"

#include "vault/LostChanges.h"

namespace ringlore {

namespace {

// Compares only the fields the texts and the flow read, so a poll emits changed just when
// something shown would differ.
bool same(const VaultWriter::Progress& a, const VaultWriter::Progress& b)
{
    return a.changes == b.changes && a.working == b.working && a.anotherCopy == b.anotherCopy;
}

} // namespace

QuitFlow::Writers QuitFlow::vaultWriters()
{
    return {&VaultWriter::progress, &VaultWriter::waitWithoutBound, &VaultWriter::abandonAll,
            [] { return LostChanges::instance().takeAll(); }};
}

QuitFlow::QuitFlow(Writers writers, Ticker::Factory timers, QObject* parent)
    : QObject(parent), m_writers(std::move(writers)), m_timers(std::move(timers))
{
}

void QuitFlow::quit()
{
    // A second quit, from any source, is ignored once the flow has left running.
    if (m_stage != Stage::running)
        return;
    m_stage = Stage::waiting;
    emit begun();
    m_writers.waitWithoutBound();
    m_progress = m_writers.progress();
    m_poll = m_timers();
    connect(m_poll.get(), &Ticker::fired, this, &QuitFlow::poll);
    m_poll->start(pollInterval);
    m_moment = m_timers();
    connect(m_moment.get(), &Ticker::fired, this, &QuitFlow::showWindow);
    m_moment->start(moment, true);
    // Polls at once, so writers that are already idle settle without waiting a tick.
    poll();
}

void QuitFlow::quitWithoutSaving()
{
    if (m_stage != Stage::showing)
        return;
    m_stage = Stage::abandoning;
    m_writers.abandon();
    emit changed();
    poll(); // nothing under way: at once
}

void QuitFlow::quitAfterLoss()
{
    if (m_stage == Stage::lost)
        finish();
}

void QuitFlow::poll()
{
    const VaultWriter::Progress progress = m_writers.progress();
    if (!progress.working) {
        // Queued, so results the writers posted are taken in first, and only once: polls before it
        // runs find m_settling set and return.
        if (!m_settling)
            QMetaObject::invokeMethod(this, &QuitFlow::settle, Qt::QueuedConnection);
        m_settling = true;
        return;
    }
    if (same(progress, m_progress))
        return;
    m_progress = progress;
    emit changed();
}

void QuitFlow::showWindow()
{
    // Writers that went idle before the moment elapsed never bring the window up.
    if (m_settling)
        return;
    m_stage = Stage::showing;
    emit changed();
}

void QuitFlow::settle()
{
    for (Ticker* ticker : {m_poll.get(), m_moment.get()})
        ticker->stop();
    // What the user chose to give up is not among them: that is no news to them.
    m_lost = m_writers.takeLost();
    if (m_lost.isEmpty()) {
        finish();
        return;
    }
    m_stage = Stage::lost;
    emit changed();
}

void QuitFlow::finish()
{
    m_stage = Stage::finished;
    emit changed();
    emit finished();
}

QString QuitFlow::title() const
{
    return m_stage == Stage::lost ? QStringLiteral("Not everything was saved")
                                  : QStringLiteral("Saving the Private Space…");
}

QString QuitFlow::changesText() const
{
    if (m_stage == Stage::lost)
        return QStringLiteral("Not every change could be saved:");
    switch (m_progress.changes) {
    case 0:
        return QStringLiteral("Finishing with the Private Space file.");
    case 1:
        return QStringLiteral("1 change is not written yet.");
    default:
        return QStringLiteral("%1 changes are not written yet.").arg(m_progress.changes);
    }
}

QString QuitFlow::reasonText() const
{
    if (m_stage == Stage::lost)
        return m_lost.join(u'\n');
    if (m_stage == Stage::abandoning)
        return QStringLiteral("Ringlore quits as soon as the write under way ends.");
    if (m_progress.anotherCopy)
        return QStringLiteral("Another copy of Ringlore is using the Private Space.");
    return QStringLiteral("Ringlore is writing the Private Space file.");
}

} // namespace ringlore
