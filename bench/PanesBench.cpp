// The main window's panes over a loaded store: building the calls pane for 300 calls with
// 2,000 people, switching it between the four call items, filtering 10,000 people or 10,000
// notes on each keystroke of a search, and the panes shown over the large account rebuilding
// after a reload publishes.
#include "CloudBenchFixture.h"
#include "calls/PendingCall.h"
#include "fakes/RecordingNavigator.h"
#include "records/CloudStore.h"
#include "records/MacContacts.h"
#include "support/CallRows.h"
#include "support/RunTask.h"
#include "ui/call_list/CallsPane.h"
#include "ui/call_list/CallsPaneModel.h"
#include "ui/followups/FollowUpsPane.h"
#include "ui/notes/NotesPane.h"
#include "ui/notes/NotesPaneModel.h"
#include "ui/people/PeoplePane.h"
#include "ui/people/PeoplePaneModel.h"

#include <QApplication>
#include <QFile>

using namespace ringlore;
using namespace ringlore::test;

namespace {

constexpr int kCalls = 300;

// A signed-in account of the fake backend and a store that has loaded it.
struct Account {
    Account(FakeBackend& backend, QNetworkAccessManager& network, const QString& user)
        : account(backend, network, user)
    {
        CloudStore::Environment env;
        env.client = account.firestore(network);
        store = std::make_unique<CloudStore>(*account.auth, std::move(env));
        runTask(store->reload(), std::chrono::minutes(5));
        if (store->error())
            qFatal("the store did not load");
    }

    SignedInAccount account;
    std::unique_ptr<CloudStore> store;
};

struct Setup {
    Setup()
    {
        backend.listen();
        QRandomGenerator random(7);

        // 2,000 people; a third of the calls already in the account, some with notes.
        putPeople(backend, "U2K", 2000, random);
        for (int i = 0; i < kCalls; i += 3)
            backend.putDocument("U2K", "interactions", QStringLiteral("mac_CALL-%1").arg(i),
                                {{"personId", text(QStringLiteral("P%1").arg(i * 5))},
                                 {"summary", text(i % 2 ? QStringLiteral("Call back") : "")},
                                 {"channel", text("phone")}});
        small = std::make_unique<Account>(backend, network, "U2K");

        // 10,000 people and 10,000 notes.
        putPeople(backend, "U10K", 10000, random);
        for (int i = 0; i < 10000; ++i)
            backend.putDocument(
                "U10K", "interactions", QStringLiteral("N%1").arg(i),
                {{"personId", text(QStringLiteral("P%1").arg(i % 12000))},
                 {"summary", text(randomName(random) + " talked about " + randomName(random))},
                 {"sourceNote", text("Follow up next week.")},
                 {"occurredAt", text("2026-03-01T10:00:00.000Z")}});
        large = std::make_unique<Account>(backend, network, "U10K");

        // 300 calls over ten days: numbers of people, of contacts, and unknown ones.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < kCalls; ++i) {
            calls.push_back(
                CallRowBuilder(kCalls - i)
                    .id(QStringLiteral("CALL-%1").arg(i))
                    .at(now.addSecs(-qint64(i) * 2900))
                    .originated(i % 3 == 0)
                    .answered(i % 4 != 0)
                    .duration(i % 7 * 41.5)
                    .address(i % 2 ? phoneNumber(i * 5)
                                   : QStringLiteral("+1555900%1").arg(i, 4, 10, QChar(u'0'))));
        }

        // 500 contacts, refreshed once.
        QByteArray cards;
        for (int i = 0; i < 500; ++i)
            cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Contact " + QByteArray::number(i) +
                     "\r\nTEL:+1555900" + QByteArray::number(i).rightJustified(4, '0') +
                     "\r\nEND:VCARD\r\n";
        const QString vcf = small->account.dir.path() + QStringLiteral("/contacts.vcf");
        QFile file(vcf);
        file.open(QIODevice::WriteOnly);
        file.write(cards);
        file.close();
        auto contactSettings =
            std::make_shared<Settings>(small->account.dir.path() + QStringLiteral("/contacts.ini"));
        contactSettings->setValue(QString::fromLatin1(MacContacts::sourceKey), vcf);
        contacts = std::make_unique<MacContacts>(contactSettings, MacContacts::SourceChooser());
        runTask(contacts->refresh());
    }

    FakeBackend backend;
    QNetworkAccessManager network;
    std::unique_ptr<Account> small;
    std::unique_ptr<Account> large;
    std::vector<RawCallRow> calls;
    std::unique_ptr<MacContacts> contacts;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The pane as the window builds it on selecting All Calls: names, day groups, rows.
void BM_CallsPaneBuild(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        CallsPaneModel pane(SidebarItem::recents, *s.small->store, *s.contacts);
        pane.setCalls(s.calls, std::nullopt);
        benchmark::DoNotOptimize(pane.entries().size());
    }
    state.counters["people"] = double(s.small->store->people().size());
    state.counters["contacts"] = double(s.contacts->names().size());
}
BENCHMARK(BM_CallsPaneBuild)->Unit(benchmark::kMillisecond);

// A new call list arriving at each of the four call panes (the filter, then the rebuild).
void BM_CallsPaneFilterEachItem(benchmark::State& state)
{
    Setup& s = setup();
    std::vector<std::unique_ptr<CallsPaneModel>> panes;
    for (SidebarItem item :
         {SidebarItem::missed, SidebarItem::recents, SidebarItem::incoming, SidebarItem::outgoing})
        panes.push_back(std::make_unique<CallsPaneModel>(item, *s.small->store, *s.contacts));
    for (auto _ : state) {
        for (auto& pane : panes)
            pane->setCalls(s.calls, std::nullopt);
    }
}
BENCHMARK(BM_CallsPaneFilterEachItem)->Unit(benchmark::kMillisecond);

// Typing a query one keystroke at a time; each step is one iteration.
template <typename Pane>
void typeQueries(benchmark::State& state, Pane& pane, const QStringList& keystrokes)
{
    qsizetype step = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        pane.setQuery(keystrokes[step]);
        rows += pane.rowCount();
        step = (step + 1) % keystrokes.size();
    }
    benchmark::DoNotOptimize(rows);
}

QStringList keystrokes(const QString& typed)
{
    QStringList steps;
    for (qsizetype i = 1; i <= typed.size(); ++i)
        steps << typed.left(i);
    return steps;
}

void BM_PeopleKeystroke(benchmark::State& state, const char* typed)
{
    Setup& s = setup();
    PeoplePaneModel pane(*s.large->store, false);
    typeQueries(state, pane, keystrokes(QString::fromUtf8(typed)));
    state.counters["people"] = double(s.large->store->people().size());
}
BENCHMARK_CAPTURE(BM_PeopleKeystroke, name, "Bélu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeopleKeystroke, number, "(555) 001-23")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeopleKeystroke, email, "p123@ex")->Unit(benchmark::kMillisecond);

// The first keystroke after the people change, which also folds every person's texts.
void BM_PeopleFirstKeystroke(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        PeoplePaneModel pane(*s.large->store, false);
        pane.setQuery(QStringLiteral("b"));
        benchmark::DoNotOptimize(pane.rowCount());
    }
}
BENCHMARK(BM_PeopleFirstKeystroke)->Unit(benchmark::kMillisecond);

void BM_NotesKeystroke(benchmark::State& state, const char* typed)
{
    Setup& s = setup();
    NotesPaneModel pane(*s.large->store);
    typeQueries(state, pane, keystrokes(QString::fromUtf8(typed)));
    state.counters["notes"] = double(s.large->store->interactions().size());
}
BENCHMARK_CAPTURE(BM_NotesKeystroke, summary, "talked ab")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NotesKeystroke, person, "Gö")->Unit(benchmark::kMillisecond);

void BM_NotesFirstKeystroke(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        NotesPaneModel pane(*s.large->store);
        pane.setQuery(QStringLiteral("t"));
        benchmark::DoNotOptimize(pane.rowCount());
    }
}
BENCHMARK(BM_NotesFirstKeystroke)->Unit(benchmark::kMillisecond);

// The large account served from a thread of its own, and a store that has loaded it.
struct LargeAccount {
    LargeAccount()
    {
        putLargeAccount(server.backend(), "U1");
        account = std::make_unique<SignedInAccount>(server.backend(), network, "U1");
        server.start();
        CloudStore::Environment env;
        env.client = account->firestore(network);
        store = std::make_unique<CloudStore>(*account->auth, std::move(env));
        runTask(store->reload(), std::chrono::minutes(5));
        if (store->error())
            qFatal("the store did not load");
    }

    BackendThread server;
    QNetworkAccessManager network;
    std::unique_ptr<SignedInAccount> account;
    std::unique_ptr<CloudStore> store;
};

// The time from a publish's first change signal to the end of its last, the panes' rebuilds
// between them: made before the panes, its first slot runs before theirs; its last slot,
// connected by finishAfter() once they are made, runs after theirs.
class PublishClock {
public:
    explicit PublishClock(CloudStore& store) : m_store(store)
    {
        QObject::connect(&store, &CloudStore::peopleChanged, &m_connections,
                         [this] { m_start = Clock::now(); });
    }
    void finishAfter()
    {
        QObject::connect(&m_store, &CloudStore::loadingChanged, &m_connections, [this] {
            if (!m_store.loading())
                m_longest = std::max(m_longest, Clock::now() - m_start);
        });
    }
    Clock::duration longest() const { return m_longest; }

private:
    CloudStore& m_store;
    QObject m_connections; // ends them with the clock
    Clock::time_point m_start;
    Clock::duration m_longest{};
};

void runEventLoopFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// The panes that show the store's lists, as the window makes them for a sidebar item.
const char* const kPanes[] = {"People",     "Favorites", "Notes",
                              "Follow-ups", "Completed", "All Calls"};

std::unique_ptr<QWidget> makePane(int pane, CloudStore& store, Setup& s, PaneNavigator& navigator)
{
    switch (pane) {
    case 0:
    case 1:
        return std::make_unique<PeoplePane>(store, pane == 1, navigator);
    case 2:
        return std::make_unique<NotesPane>(store, navigator);
    case 3:
    case 4:
        return std::make_unique<FollowUpsPane>(store, pane == 4);
    default: {
        auto calls =
            std::make_unique<CallsPane>(SidebarItem::recents, store, *s.contacts, navigator);
        calls->model().setCalls(s.calls, std::nullopt);
        return calls;
    }
    }
}

// One pane shown over the large account, as the window shows one at a time, while reloads
// publish the account again. The rebuild is the main thread's time from the first change
// signal to the end of the last; the longest gap between the main thread's 1 ms ticks over
// the reload also holds the views' layout and painting that follow.
void BM_PanesRebuildAfterPublish(benchmark::State& state)
{
    Setup& s = setup();
    static LargeAccount large;
    CloudStore& store = *large.store;
    PublishClock publish(store);
    RecordingNavigator navigator;
    const int shown = int(state.range(0));
    const std::unique_ptr<QWidget> pane = makePane(shown, store, s, navigator);
    publish.finishAfter();
    pane->resize(810, 660);
    pane->show();
    runEventLoopFor(std::chrono::seconds(2)); // first layout and painting
    Clock::duration longestGap{};
    for (auto _ : state) {
        const MainThreadGaps gaps;
        runTask(store.reload(), std::chrono::minutes(5));
        runEventLoopFor(std::chrono::milliseconds(500)); // the layout and painting that follow
        longestGap = std::max(longestGap, gaps.longest());
    }
    state.SetLabel(kPanes[shown]);
    state.counters["rebuild_ms"] =
        std::chrono::duration<double, std::milli>(publish.longest()).count();
    state.counters["longest_gap_ms"] =
        std::chrono::duration<double, std::milli>(longestGap).count();
}
BENCHMARK(BM_PanesRebuildAfterPublish)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->DenseRange(0, int(std::size(kPanes)) - 1);

} // namespace

int main(int argc, char** argv)
{
    // The panes need a window system; none need be shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return runBenchmarks<QApplication>(argc, argv);
}
