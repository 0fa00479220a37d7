// Reloading a large account (10,000 people, 50,000 interactions, 5,000 commitments) from the
// loopback fake backend serving from a process of its own: ten reloads in one process, how long
// the main thread went without running, the resident memory after the first and the tenth, and
// the heap the store holds beside the listed JSON. Then the cost of decoding and ordering the
// listed pages beside a plain JSON parse of the same bytes.
#include "CloudBenchFixture.h"
#include "account/ListedPage.h"
#include "records/CloudLists.h"
#include "records/CloudStore.h"
#include "support/RunTask.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QThreadPool>

using namespace ringlore;
using namespace ringlore::test;

namespace {

const QString kUser = QStringLiteral("U1");
constexpr CloudLists::Collection kCollections[] = {CloudLists::Collection::people,
                                                   CloudLists::Collection::interactions,
                                                   CloudLists::Collection::commitments};

struct Setup {
    LargeAccountProcess server{kUser};
    QNetworkAccessManager network;
    std::unique_ptr<SignedInAccount> account =
        std::make_unique<SignedInAccount>(server.served(), network);
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The raw page bodies of each collection's listing, as the client receives them.
using Pages = std::vector<std::vector<QByteArray>>;
Pages listedPages()
{
    Setup& s = setup();
    Pages all;
    for (CloudLists::Collection collection : kCollections)
        all.push_back(listingPages(s.network, *s.account, CloudLists::name(collection)));
    return all;
}

double sizeOf(const Pages& pages)
{
    double bytes = 0;
    for (const auto& bodies : pages) {
        for (const QByteArray& body : bodies)
            bytes += double(body.size());
    }
    return bytes;
}

double inMs(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

constexpr double kMB = 1024.0 * 1024.0;

// Runs the main thread's event loop for a while, as the window idles.
void idle(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Ten reloads in one process, each timed; a timer ticking every millisecond on the main
// thread finds its longest wait. The resident memory is read a second after each reload, the
// replaced lists freed by then, as the window idles after one. The store's heap is the heap in
// use after the reloads less the heap in use before the first.
void BM_Reload(benchmark::State& state)
{
    Setup& s = setup();
    const double listedBytes = sizeOf(listedPages());
    CloudStore::Environment env;
    env.client = s.account->firestore(s.network);
    auto store = std::make_unique<CloudStore>(*s.account->auth, std::move(env));
    const HeapUse before = HeapUse::now();
    std::vector<Clock::duration> reloads;
    std::vector<double> resident;
    const MainThreadGaps gaps;
    for (auto _ : state) {
        const auto start = Clock::now();
        runTask(store->reload(), std::chrono::minutes(5));
        reloads.push_back(Clock::now() - start);
        if (store->error() || store->interactions().empty())
            state.SkipWithError("reload failed");
        state.PauseTiming();
        idle(std::chrono::seconds(1));
        resident.push_back(residentBytes());
        state.ResumeTiming();
    }
    const HeapUse after = HeapUse::now();
    state.counters["people"] = double(store->people().size());
    state.counters["interactions"] = double(store->interactions().size());
    state.counters["commitments"] = double(store->commitments().size());
    state.counters["longest_gap_ms"] = inMs(gaps.longest());
    state.counters["first_reload_ms"] = inMs(reloads.front());
    state.counters["fifth_reload_ms"] = inMs(reloads.at(4));
    state.counters["fifth_over_first"] =
        double(reloads.at(4).count()) / double(reloads.front().count());
    state.counters["rss_1st_MB"] = resident.front() / kMB;
    state.counters["rss_10th_MB"] = resident.at(9) / kMB;
    state.counters["rss_10th_over_1st"] = resident.at(9) / resident.front();
    state.counters["listed_json_MB"] = listedBytes / kMB;
    state.counters["store_heap_MB"] = (after.inUseBytes - before.inUseBytes) / kMB;
    state.counters["store_heap_over_json"] = (after.inUseBytes - before.inUseBytes) / listedBytes;
    state.counters["free_heap_MB"] = after.freeBytes / kMB;
    state.counters["free_chunks"] = after.freeChunks;
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a reload does with the three listings' bytes, on one thread: read each page into its
// records, then order the lists.
CloudLists decodeAndOrder(const Pages& pages)
{
    std::vector<CloudLists> read;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (const QByteArray& body : pages[i])
            read.push_back(CloudLists::fromPage(kCollections[i], ListedPage(body)));
    }
    return CloudLists::inDisplayOrder(std::move(read), QLocale());
}

std::vector<QJsonDocument> plainParse(const Pages& pages)
{
    std::vector<QJsonDocument> parsed;
    for (const auto& bodies : pages) {
        for (const QByteArray& body : bodies)
            parsed.push_back(QJsonDocument::fromJson(body));
    }
    return parsed;
}

// Decoding and ordering against a plain parse of the same bytes, alternating which runs
// first.
void BM_DecodeAndOrderVersusPlainParse(benchmark::State& state)
{
    const Pages pages = listedPages();
    Clock::duration parse{}, full{};
    bool parseFirst = true;
    for (auto _ : state) {
        Clock::duration decoding{};
        if (parseFirst) {
            parse += timed([&] { return plainParse(pages); });
            decoding = timed([&] { return decodeAndOrder(pages); });
        } else {
            decoding = timed([&] { return decodeAndOrder(pages); });
            parse += timed([&] { return plainParse(pages); });
        }
        parseFirst = !parseFirst;
        full += decoding;
        state.SetIterationTime(std::chrono::duration<double>(decoding).count());
    }
    const double n = double(state.iterations());
    state.counters["decode_order_over_parse"] = double(full.count()) / double(parse.count());
    state.counters["plain_parse_ms"] = inMs(parse) / n;
    state.counters["listed_json_MB"] = sizeOf(pages) / kMB;
}
BENCHMARK(BM_DecodeAndOrderVersusPlainParse)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], LargeAccountProcess::serveFlag) == 0)
        return serveLargeAccount(argc, argv, QString::fromUtf8(argv[2]));
    return runBenchmarks(argc, argv);
}
