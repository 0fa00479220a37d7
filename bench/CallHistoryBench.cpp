// Reads of the call history as the main window (300 newest rows) and the sync engine
// (200 rows above a cursor) make them, over a 100,000-row database.
#include "support/CallHistoryFixture.h"
#include "sync/CallHistoryReader.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ringlore;

namespace {

constexpr int kRows = 100'000;

const QString& fixturePath()
{
    // Static, so the folder and its database are made once, on the first call, and kept until the
    // program exits; both benchmarks read the same file.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/CallHistory.storedata");
        std::vector<test::FixtureRow> rows;
        rows.reserve(kRows);
        for (int i = 1; i <= kRows; ++i) {
            test::FixtureRow r;
            r.pk = i;
            r.uniqueID = QStringLiteral("CALL-%1").arg(i);
            // Each row is dated a minute after the one before, so date order matches pk order.
            r.date = 700000000.0 + i * 60;
            r.originated = i % 2;
            // Two rows in three are answered, namely those where i % 3 is nonzero.
            r.answered = i % 3 ? 1 : 0;
            r.duration = i % 600;
            // Pads i to seven digits, so i = 42 gives +15550000042.
            r.address = QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0'));
            r.countryCode = QStringLiteral("us");
            rows.push_back(std::move(r));
        }
        test::writeCallHistory(p, rows);
        return p;
    }();
    return path;
}

void readNewest300(benchmark::State& state)
{
    CallHistoryReader reader(fixturePath());
    for (auto _ : state) {
        // Closing first means every iteration, the first included, times a fresh open as well as
        // the query.
        reader.close();
        reader.open();
        auto result = reader.newestCalls(300);
        benchmark::DoNotOptimize(result);
        reader.close();
    }
}
BENCHMARK(readNewest300)->Unit(benchmark::kMicrosecond);

void read200AboveCursor(benchmark::State& state)
{
    CallHistoryReader reader(fixturePath());
    for (auto _ : state) {
        reader.close();
        reader.open();
        // A cursor at 95,000 leaves 5,000 newer rows, of which 200 are asked for.
        auto result = reader.newCallsAfter(kRows - 5000, 200);
        benchmark::DoNotOptimize(result);
        reader.close();
    }
}
BENCHMARK(read200AboveCursor)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
