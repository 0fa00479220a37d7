// Reloading a large account (10,000 people, 50,000 interactions, 5,000 commitments) from the
// loopback fake backend, and the cost of decoding and ordering the listed pages beside a
// plain JSON parse of the same bytes.
#include "CloudBenchFixture.h"
#include "records/CloudStore.h"
#include "records/RecordOrder.h"
#include "support/RunTask.h"

#include <QJsonDocument>

using namespace ringlore;
using namespace ringlore::test;

namespace {

constexpr int kPeople = 10'000;
constexpr int kInteractions = 50'000;
constexpr int kCommitments = 5'000;
const QString kUser = QStringLiteral("U1");
const QStringList kCollections{"people", "interactions", "commitments"};

struct Setup {
    Setup()
    {
        backend.listen();
        QRandomGenerator random(7);
        putPeople(backend, kUser, kPeople, random);
        for (int i = 0; i < kInteractions; ++i)
            backend.putDocument(kUser, "interactions", QString("I%1").arg(i),
                                interactionFields(random, i, kPeople));
        for (int i = 0; i < kCommitments; ++i)
            backend.putDocument(kUser, "commitments", QString("C%1").arg(i),
                                commitmentFields(random, i, kPeople));
        account = std::make_unique<SignedInAccount>(backend, network, kUser);
        CloudStore::Environment env;
        env.client = account->firestore(network);
        store = std::make_unique<CloudStore>(*account->auth, std::move(env));
    }

    FakeBackend backend;
    QNetworkAccessManager network;
    std::unique_ptr<SignedInAccount> account;
    std::unique_ptr<CloudStore> store;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The raw page bodies of each collection's listing, as the client receives them.
using Pages = std::vector<std::vector<QByteArray>>;
const Pages& pageBodies()
{
    static const Pages pages = [] {
        Setup& s = setup();
        Pages all;
        for (const QString& collection : kCollections)
            all.push_back(listingPages(s.network, *s.account, collection));
        return all;
    }();
    return pages;
}

struct Lists {
    std::vector<CloudPerson> people;
    PublishedInteractions interactions;
    std::vector<CloudCommitment> commitments;
};

// What the store does with the three listings' bytes: decode the documents, read the
// records, drop deleted ones and order each list.
Lists decodeAndOrder(const Pages& pages)
{
    return {publishedPeople(decodePages(pages[0])), publishedInteractions(decodePages(pages[1])),
            publishedCommitments(decodePages(pages[2]))};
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

void BM_Reload(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        runTask(s.store->reload(), std::chrono::minutes(5));
        if (s.store->error() || s.store->interactions().empty())
            state.SkipWithError("reload failed");
    }
    state.counters["people"] = double(s.store->people().size());
    state.counters["interactions"] = double(s.store->interactions().size());
    state.counters["commitments"] = double(s.store->commitments().size());
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(5);

// Decoding and ordering against a plain parse of the same bytes, alternating which runs
// first. Also reports the part spent on records and order alone.
void BM_DecodeAndOrderVersusPlainParse(benchmark::State& state)
{
    const Pages& pages = pageBodies();
    Clock::duration parse{}, full{}, ordering{};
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
        const std::vector<FirestoreDoc> people = decodePages(pages[0]);
        const std::vector<FirestoreDoc> interactions = decodePages(pages[1]);
        const std::vector<FirestoreDoc> commitments = decodePages(pages[2]);
        ordering += timed([&] {
            return Lists{publishedPeople(people), publishedInteractions(interactions),
                         publishedCommitments(commitments)};
        });
        state.SetIterationTime(std::chrono::duration<double>(decoding).count());
    }
    const double n = double(state.iterations());
    state.counters["decode_order_over_parse"] = double(full.count()) / double(parse.count());
    state.counters["plain_parse_ms"] = std::chrono::duration<double, std::milli>(parse).count() / n;
    state.counters["records_and_order_ms"] =
        std::chrono::duration<double, std::milli>(ordering).count() / n;
}
BENCHMARK(BM_DecodeAndOrderVersusPlainParse)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv);
}
