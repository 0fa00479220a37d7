// Listing and decoding a 10,000-document collection (34 pages of 300) served by the loopback
// fake backend, and the decoding cost beside a plain JSON parse of the same page bodies.
#include "CloudBenchFixture.h"
#include "support/RunTask.h"

#include <QJsonDocument>

using namespace ringlore;
using namespace ringlore::test;

namespace {

constexpr int kDocuments = 10'000;
const QString kUser = QStringLiteral("U1");
const QString kCollection = QStringLiteral("people");

// One backend, one signed-in client, for every benchmark of the run.
struct Setup {
    Setup()
    {
        backend.listen();
        QRandomGenerator random(7);
        putPeople(backend, kUser, kDocuments, random);
        account = std::make_unique<SignedInAccount>(backend, network, kUser);
        client = account->firestore(network);
    }

    FakeBackend backend;
    QNetworkAccessManager network;
    std::unique_ptr<SignedInAccount> account;
    std::unique_ptr<FirestoreClient> client;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The raw page bodies of the whole listing, as the client receives them.
const std::vector<QByteArray>& pageBodies()
{
    static const std::vector<QByteArray> pages =
        listingPages(setup().network, *setup().account, kCollection);
    return pages;
}

void BM_ListDocuments(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        const std::vector<FirestoreDoc> docs = runTask(s.client->listDocuments(kCollection));
        if (docs.size() != size_t(kDocuments))
            state.SkipWithError("wrong document count");
    }
    state.counters["docs_per_second"] =
        benchmark::Counter(double(kDocuments), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pages"] = double(pageBodies().size());
}
BENCHMARK(BM_ListDocuments)->Unit(benchmark::kMillisecond);

// Decoding (parse plus conversion to documents, which are kept) against a plain parse of the
// same bytes (each page's tree dropped at once). The two alternate in order, so neither
// always finds the heap its predecessor left.
void BM_DecodeVersusPlainParse(benchmark::State& state)
{
    const std::vector<QByteArray>& bodies = pageBodies();
    const auto parseAll = [&] {
        qsizetype members = 0;
        for (const QByteArray& body : bodies)
            members += QJsonDocument::fromJson(body).object().size();
        return members;
    };
    const auto decodeAll = [&] { return decodePages(bodies); };
    Clock::duration parse{}, full{};
    bool parseFirst = true;
    for (auto _ : state) {
        Clock::duration decoding{};
        if (parseFirst) {
            parse += timed(parseAll);
            decoding = timed(decodeAll);
        } else {
            decoding = timed(decodeAll);
            parse += timed(parseAll);
        }
        parseFirst = !parseFirst;
        full += decoding;
        state.SetIterationTime(std::chrono::duration<double>(decoding).count());
    }
    state.counters["decode_over_parse"] = double(full.count()) / double(parse.count());
    state.counters["docs_per_second"] =
        benchmark::Counter(double(kDocuments), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeVersusPlainParse)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
