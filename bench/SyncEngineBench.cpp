// The sync engine's cycle as a timer tick meets it: the fast exit when nothing changed,
// a full cycle taking 200 new calls against 10,000 people, and an upload of 200 calls
// over a link with 20 ms of latency per request.
#include "fakes/SyncEngineHarness.h"
#include "support/CallHistoryFixture.h"
#include "support/RunTask.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <benchmark/benchmark.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// The pk fixes the row's id and address. The address wraps at 20,000, so pk 20003 gets "+1 555
// 0000003", the same address as pk 3. Every row is dated ten minutes before the harness's now,
// answered, and lasts 42 seconds.
FixtureRow callRow(qint64 pk, const QDateTime& now)
{
    FixtureRow r;
    r.pk = pk;
    r.uniqueID = QStringLiteral("CALL-%1").arg(pk);
    r.address = QStringLiteral("+1 555 %1").arg(pk % 20000, 7, 10, QLatin1Char('0'));
    r.date = referenceSecondsFromDate(now.addSecs(-600));
    r.answered = 1;
    r.duration = 42;
    return r;
}

void addPeople(SyncEngineHarness& h, int count)
{
    for (int i = 0; i < count; ++i) {
        // Firestore's typed JSON for a phones array of one map. Its value field holds "555" and i
        // padded to seven digits; for example, i = 12 gives "5550000012".
        const QJsonObject phone{
            {"mapValue",
             QJsonObject{
                 {"fields",
                  QJsonObject{
                      {"value", QJsonObject{{"stringValue", QStringLiteral("555%1").arg(
                                                                i, 7, 10, QLatin1Char('0'))}}}}}}}};
        h.backend.putDocument(
            h.userId, "people", QStringLiteral("P%1").arg(i),
            {{"firstName", QJsonObject{{"stringValue", QStringLiteral("N%1").arg(i)}}},
             {"phones", QJsonObject{{"arrayValue", QJsonObject{{"values", QJsonArray{phone}}}}}}});
    }
}

// An engine past its first cycle, so later rows count as new.
std::unique_ptr<SyncEngineHarness> startedEngine()
{
    auto h = std::make_unique<SyncEngineHarness>(SyncEngineHarness::Start::signedIn);
    writeCallHistory(h->home.callHistoryPath(), {callRow(1, h->now)});
    runTask(h->engine->syncNow());
    return h;
}

void fastExitCycle(benchmark::State& state)
{
    auto h = startedEngine();
    appendCallHistory(h->home.callHistoryPath(), {callRow(2, h->now)});
    runTask(h->engine->syncNow()); // a full cycle records the database's time
    // No rows are appended inside the loop, so every timed cycle finds the call history unchanged
    // since the full cycle above.
    for (auto _ : state)
        runTask(h->engine->syncNow());
    if (h->engine->status() != SyncStatus::idle())
        state.SkipWithError("the cycle did not end idle");
}
BENCHMARK(fastExitCycle)->Unit(benchmark::kMicrosecond);

void fullCycle200CallsAgainst10000People(benchmark::State& state)
{
    auto h = startedEngine();
    addPeople(*h, 10000);
    qint64 pk = 2;
    for (auto _ : state) {
        // Building and appending the rows stays out of the timing. Because pk keeps counting, each
        // iteration's 200 rows are new: iteration one takes pks 2 to 201, and iteration two takes
        // 202 to 401.
        state.PauseTiming();
        std::vector<FixtureRow> rows;
        for (int i = 0; i < 200; ++i)
            rows.push_back(callRow(pk++, h->now));
        appendCallHistory(h->home.callHistoryPath(), rows);
        state.ResumeTiming();
        runTask(h->engine->syncNow());
    }
    if (h->engine->status() != SyncStatus::idle())
        state.SkipWithError("the cycle did not end idle");
}
BENCHMARK(fullCycle200CallsAgainst10000People)->Unit(benchmark::kMillisecond)->Iterations(3);

void upload200CallsWith20msLatency(benchmark::State& state)
{
    auto h = startedEngine();
    std::vector<FixtureRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(callRow(2 + i, h->now));
    appendCallHistory(h->home.callHistoryPath(), rows);
    // One listing request, then 200 creates, each answered 20 ms late.
    h->backend.scriptFault(h->backend.requestCount() + 1,
                           FakeFault::delayed(std::chrono::milliseconds(20)).repeated(201));
    // The count is read after the fault is scripted and before the cycle. The check below expects
    // exactly 201 requests, which is the scripted listing plus 200 creates. With one iteration,
    // that single cycle has to upload every appended row.
    const int before = h->backend.requestCount();
    for (auto _ : state)
        runTask(h->engine->syncNow(), std::chrono::minutes(2));
    const int requests = h->backend.requestCount() - before;
    state.counters["requests"] = requests;
    if (requests != 201 || h->engine->status() != SyncStatus::idle())
        state.SkipWithError("unexpected request count or status");
}
// Real time is reported because the cost here is waiting on the delayed replies, not CPU.
BENCHMARK(upload200CallsWith20msLatency)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The Qt application object exists before any benchmark runs and lives until the last one
    // ends.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
