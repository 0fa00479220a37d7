/*
 * Tests QuitFlow: on quit it lifts the writers' bounds, polls their progress on a repeating
 * ticker, shows a window only after a one-shot moment, and emits finished once nothing is left to
 * write. Quit wires the flow to test-owned fields: the progress the poll reads, counters for bound
 * lifts and abandons, a progress that takes effect on abandon, and a lost list that is handed over
 * once. Its tickers are ManualTicker instances fired by the test, so no real time passes. The
 * repeating one is the poll and the one-shot one is the moment.
 */
#include "app/QuitFlow.h"

#include "fakes/ManualTicker.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <utility>

using namespace ringlore;
using namespace ringlore::test;
using Progress = VaultWriter::Progress;

namespace {

// A quit flow over writers whose progress the test sets, with timers it fires itself.
struct Quit {
    // The four callbacks are, in order: read progress, lift bounds, abandon, and take lost
    // messages. Abandon swaps in afterAbandon, so a test chooses what is still running after
    // giving up.
    Quit()
        : flow({[this] { return progress; }, [this] { ++boundsLifted; },
                [this] {
                    ++abandons;
                    progress = afterAbandon;
                },
                [this] { return std::exchange(lost, {}); }},
               [this] {
                   // Keeps a raw pointer to each ticker while ownership passes to the flow.
                   auto ticker = std::make_unique<ManualTicker>();
                   tickers.push_back(ticker.get());
                   return std::unique_ptr<Ticker>(std::move(ticker));
               })
    {
    }

    // once() false is the poll and true is the moment. Throws if the flow has not made that ticker
    // yet.
    ManualTicker& ticker(bool once)
    {
        for (ManualTicker* ticker : tickers) {
            if (ticker->once() == once)
                return *ticker;
        }
        throw std::runtime_error("no such ticker");
    }
    // Polls the writers, and lets the flow take in what it found.
    void poll()
    {
        ticker(false).fire();
        QCoreApplication::processEvents();
    }
    // The moment after the quit passes.
    void moment() { ticker(true).fire(); }

    Progress progress;
    Progress afterAbandon;
    QStringList lost;
    int boundsLifted = 0;
    int abandons = 0;
    std::vector<ManualTicker*> tickers;
    QuitFlow flow;
    // Declared after flow, so the spies connect to an already-built flow.
    QSignalSpy begun{&flow, &QuitFlow::begun};
    QSignalSpy finished{&flow, &QuitFlow::finished};
};

} // namespace

TEST(QuitFlow, QuitsAtOnceWhenNothingWaits)
{
    Quit quit;
    quit.flow.quit();
    // With empty progress the flow begins and lifts bounds at once, but finished arrives only
    // after processEvents, so it is delivered through the event loop.
    EXPECT_EQ(quit.begun.count(), 1);
    EXPECT_EQ(quit.boundsLifted, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(quit.finished.count(), 1);
    EXPECT_FALSE(quit.flow.windowShown());
    // Nothing was waiting, so no ticker is left running.
    for (const ManualTicker* ticker : quit.tickers)
        EXPECT_FALSE(ticker->isActive());
}

TEST(QuitFlow, AfterAMomentTheWindowSaysHowManyChangesWaitAndWhy)
{
    const QString writing = "Ringlore is writing the Private Space file.";
    const QString anotherCopy = "Another copy of Ringlore is using the Private Space.";
    // The rows show that the first progress value picks the changes text (1 singular, 3 plural, 0
    // a finishing line) and the third picks the other-copy reason over the writing one.
    struct Case {
        Progress progress;
        QString changes;
        QString reason;
    } cases[] = {
        {{1, true, true}, "1 change is not written yet.", anotherCopy},
        {{3, true, false}, "3 changes are not written yet.", writing},
        {{0, true, false}, "Finishing with the Private Space file.", writing},
    };
    for (const Case& c : cases) {
        Quit quit;
        quit.progress = c.progress;
        quit.flow.quit();
        EXPECT_EQ(quit.begun.count(), 1);
        EXPECT_EQ(quit.ticker(false).interval(), QuitFlow::pollInterval);
        EXPECT_EQ(quit.ticker(true).interval(), QuitFlow::moment);
        quit.poll();
        // A poll before the moment never shows the window, however much waits.
        EXPECT_FALSE(quit.flow.windowShown()) << "not before the moment";
        quit.moment();
        EXPECT_TRUE(quit.flow.windowShown());
        // While changes are still pending, giving them up is offered.
        EXPECT_TRUE(quit.flow.canQuitWithoutSaving());
        EXPECT_EQ(quit.flow.changesText(), c.changes);
        EXPECT_EQ(quit.flow.reasonText(), c.reason);
        EXPECT_EQ(quit.finished.count(), 0);
    }
}

TEST(QuitFlow, TheWindowFollowsTheWritersAndTheAppExitsWhenTheyFinish)
{
    Quit quit;
    quit.progress = {2, true, true};
    quit.flow.quit();
    quit.moment();
    QSignalSpy changed(&quit.flow, &QuitFlow::changed);
    quit.poll();
    // Polling the same progress again emits no changed.
    EXPECT_EQ(changed.count(), 0) << "nothing new";

    quit.progress = {1, true, false}; // the other copy let go; one change written
    quit.poll();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(quit.flow.changesText(), "1 change is not written yet.");
    EXPECT_EQ(quit.flow.reasonText(), "Ringlore is writing the Private Space file.");

    quit.progress = {};
    quit.poll();
    // Empty progress ends the flow. The window hides and the poll stops, with nothing abandoned.
    EXPECT_EQ(quit.finished.count(), 1);
    EXPECT_FALSE(quit.flow.windowShown());
    EXPECT_FALSE(quit.ticker(false).isActive());
    EXPECT_EQ(quit.abandons, 0);

    // Written before the moment passed: no window at all.
    Quit quick;
    quick.progress = {1, true, false};
    quick.flow.quit();
    quick.progress = {};
    quick.poll();
    EXPECT_EQ(quick.finished.count(), 1);
    EXPECT_FALSE(quick.ticker(true).isActive());
    EXPECT_FALSE(quick.flow.windowShown());
}

TEST(QuitFlow, QuitWithoutSavingAbandonsAndExitsOnceNothingRuns)
{
    // A write under way goes on to its end after the rest was given up; with none, the app
    // exits at once.
    for (const bool writeUnderWay : {true, false}) {
        Quit quit;
        quit.progress = {3, true, true};
        // afterAbandon decides whether a write keeps running once the rest is given up.
        quit.afterAbandon = writeUnderWay ? Progress{1, true, false} : Progress{};
        quit.flow.quit();
        quit.moment();
        quit.flow.quitWithoutSaving();
        QCoreApplication::processEvents();
        EXPECT_EQ(quit.abandons, 1);
        // finished comes at once only when abandoning leaves nothing running.
        EXPECT_EQ(quit.finished.count(), writeUnderWay ? 0 : 1);
        if (!writeUnderWay)
            continue;
        EXPECT_TRUE(quit.flow.windowShown());
        // After abandoning, only the running write remains. Quit Without Saving is no longer
        // offered, and a second call does not abandon again.
        EXPECT_FALSE(quit.flow.canQuitWithoutSaving());
        EXPECT_EQ(quit.flow.reasonText(), "Ringlore quits as soon as the write under way ends.");
        quit.flow.quitWithoutSaving();
        EXPECT_EQ(quit.abandons, 1) << "given up once";

        quit.progress = {};
        quit.poll();
        EXPECT_EQ(quit.finished.count(), 1);
        EXPECT_FALSE(quit.flow.windowShown());
    }
}

TEST(QuitFlow, ASecondQuitDoesNothingMore)
{
    Quit quit;
    quit.progress = {1, true, false};
    quit.flow.quit();
    quit.flow.quit();
    EXPECT_EQ(quit.begun.count(), 1);
    // The repeated quit made no new tickers: still one poll and one moment.
    EXPECT_EQ(quit.tickers.size(), 2u);

    quit.moment();
    quit.flow.quit();
    EXPECT_TRUE(quit.flow.canQuitWithoutSaving());
    quit.progress = {};
    quit.poll();
    quit.flow.quit();
    EXPECT_EQ(quit.begun.count(), 1);
    EXPECT_EQ(quit.finished.count(), 1);
    EXPECT_EQ(quit.tickers.size(), 2u);
}

// Changes that could not be saved after all, with the vault already left, are shown before the
// program ends, and the user's Quit ends it; after Quit Without Saving too, where a change may
// fail on its own (what the user gave up is not among them).
TEST(QuitFlow, ChangesNotSavedAfterAllAreShownBeforeTheEnd)
{
    const QString lost = "A change to a private note made before the Private Space was locked "
                         "was not saved: the vault file could not be written.";
    Quit quit;
    quit.progress = {1, true, false};
    quit.flow.quit();
    // Lost messages appear after quit and are taken at the next poll. While they are shown,
    // finished is held back and giving up is not offered.
    quit.lost = {lost};
    quit.progress = {};
    quit.poll();
    EXPECT_EQ(quit.finished.count(), 0);
    EXPECT_TRUE(quit.flow.windowShown());
    EXPECT_TRUE(quit.flow.showsLoss());
    EXPECT_FALSE(quit.flow.canQuitWithoutSaving());
    EXPECT_EQ(quit.flow.changesText(), "Not every change could be saved:");
    EXPECT_EQ(quit.flow.reasonText(), lost);
    // The user's Quit after the loss is what emits finished.
    quit.flow.quitAfterLoss();
    EXPECT_EQ(quit.finished.count(), 1);

    Quit givenUp;
    givenUp.progress = {2, true, true};
    givenUp.flow.quit();
    givenUp.moment();
    givenUp.lost = {lost};
    // Quit Without Saving also collects lost messages, so the loss window shows instead of the app
    // finishing.
    givenUp.flow.quitWithoutSaving();
    QCoreApplication::processEvents();
    EXPECT_EQ(givenUp.finished.count(), 0);
    EXPECT_TRUE(givenUp.flow.showsLoss());
    EXPECT_EQ(givenUp.flow.title(), "Not everything was saved");
    EXPECT_EQ(givenUp.flow.reasonText(), lost);
    givenUp.flow.quitAfterLoss();
    EXPECT_EQ(givenUp.finished.count(), 1);
}
