// The main window's panes over a loaded store: building the calls pane for 300 calls with
// 2,000 people, switching it between the four call items, and filtering 10,000 people or
// 10,000 notes on each keystroke of a search.
#include "CloudBenchFixture.h"
#include "calls/PendingCall.h"
#include "records/CloudStore.h"
#include "records/MacContacts.h"
#include "support/CallRows.h"
#include "support/RunTask.h"
#include "ui/call_list/CallsPaneModel.h"
#include "ui/notes/NotesPaneModel.h"
#include "ui/people/PeoplePaneModel.h"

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

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
