// Listing and decoding a 10,000-document collection (34 pages of 300) served by the loopback
// fake backend, and the decoding cost beside a plain JSON parse of the same page bodies.
#include "account/AuthClient.h"
#include "account/FirestoreClient.h"
#include "fakes/FakeBackend.h"
#include "fakes/FakeSecretStore.h"
#include "platform/Settings.h"
#include "support/RunTask.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <qcoro/qcoronetworkreply.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

constexpr int kDocuments = 10'000;
const QString kUser = QStringLiteral("U1");
const QString kCollection = QStringLiteral("people");

QJsonObject typed(const char* kind, QJsonValue value)
{
    return {{QLatin1String(kind), value}};
}

// A person as the phone app writes one: names, phones, notes, flags, dates.
QJsonObject personFields(int i)
{
    const QJsonObject phone{
        {QStringLiteral("mapValue"),
         QJsonObject{
             {QStringLiteral("fields"),
              QJsonObject{{QStringLiteral("label"), typed("stringValue", QStringLiteral("mobile"))},
                          {QStringLiteral("value"),
                           typed("stringValue",
                                 QStringLiteral("+1 555 %1").arg(i, 7, 10, QLatin1Char('0')))}}}}}};
    return {
        {QStringLiteral("firstName"), typed("stringValue", QStringLiteral("First%1").arg(i))},
        {QStringLiteral("lastName"), typed("stringValue", QStringLiteral("Last%1").arg(i))},
        {QStringLiteral("company"), typed("stringValue", QStringLiteral("Company %1").arg(i % 97))},
        {QStringLiteral("phones"),
         typed("arrayValue", QJsonObject{{QStringLiteral("values"), QJsonArray{phone, phone}}})},
        {QStringLiteral("notes"),
         typed("stringValue", QStringLiteral("Met at the conference, follow up.").repeated(3))},
        {QStringLiteral("isFavorite"), typed("booleanValue", i % 5 == 0)},
        {QStringLiteral("isDeleted"), typed("booleanValue", false)},
        {QStringLiteral("interactionCount"), typed("integerValue", QString::number(i * 7))},
        {QStringLiteral("createdAt"),
         typed("timestampValue", QStringLiteral("2024-02-03T04:05:06.789Z"))},
        {QStringLiteral("updatedAt"),
         typed("stringValue", QStringLiteral("2024-05-06T07:08:09.123Z"))},
    };
}

// One backend, one signed-in client, for every benchmark of the run.
struct Setup {
    Setup()
    {
        backend.listen();
        for (int i = 0; i < kDocuments; ++i)
            backend.putDocument(kUser, kCollection,
                                QStringLiteral("person-%1").arg(i, 6, 10, QLatin1Char('0')),
                                personFields(i));
        session = backend.mintSession(kUser);
        secrets.store(AuthClient::keyringService, AuthClient::keyringAccount,
                      AuthTokens{session.idToken, session.refreshToken, kUser,
                                 QDateTime::currentDateTimeUtc().addYears(1)}
                          .toJson());
        const AuthEndpoints endpoints{backend.baseUrl(), backend.baseUrl(), backend.apiKey()};
        auth = std::make_unique<AuthClient>(network, secrets, settings, endpoints);
        client = std::make_unique<FirestoreClient>(*auth, network, backend.baseUrl());
    }

    QTemporaryDir dir;
    Settings settings{dir.path() + QStringLiteral("/settings.ini")};
    FakeBackend backend;
    FakeSecretStore secrets;
    FakeBackend::Session session;
    QNetworkAccessManager network;
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<FirestoreClient> client;
};

Setup& setup()
{
    static Setup s;
    return s;
}

QCoro::Task<QByteArray> fetch(QNetworkAccessManager& network, QUrl url, QByteArray bearer)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + bearer);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await reply.get();
    const QByteArray body = reply->readAll();
    co_return body;
}

// The raw page bodies of the whole listing, as the client receives them.
const std::vector<QByteArray>& pageBodies()
{
    static const std::vector<QByteArray> pages = [] {
        Setup& s = setup();
        std::vector<QByteArray> bodies;
        QString token;
        do {
            QUrl url = s.backend.baseUrl();
            url.setPath(QStringLiteral(
                "/v1/projects/ringlore/databases/(default)/documents/users/U1/people"));
            url.setQuery(QStringLiteral("pageSize=300") +
                         (token.isEmpty()
                              ? QString()
                              : QStringLiteral("&pageToken=") +
                                    QString::fromLatin1(QUrl::toPercentEncoding(token))));
            bodies.push_back(runTask(fetch(s.network, url, s.session.idToken.toUtf8())));
            token = QJsonDocument::fromJson(bodies.back())
                        .object()
                        .value(QLatin1String("nextPageToken"))
                        .toString();
        } while (!token.isEmpty());
        return bodies;
    }();
    return pages;
}

std::vector<FirestoreDoc> decode(const std::vector<QByteArray>& bodies)
{
    std::vector<FirestoreDoc> docs;
    docs.reserve(kDocuments);
    for (const QByteArray& body : bodies) {
        const QJsonArray documents =
            QJsonDocument::fromJson(body).object().value(QLatin1String("documents")).toArray();
        for (const QJsonValue& d : documents)
            docs.push_back(FirestoreDoc::fromJson(d.toObject()));
    }
    return docs;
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

using Clock = std::chrono::steady_clock;

// The time work() takes; its result is released after the clock stops, as a caller keeps it.
template <typename Work> Clock::duration timed(Work work)
{
    const auto start = Clock::now();
    const auto result = work();
    const auto elapsed = Clock::now() - start;
    benchmark::DoNotOptimize(result);
    return elapsed;
}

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
    const auto decodeAll = [&] { return decode(bodies); };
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
