// Reloading a large account (10,000 people, 50,000 interactions, 5,000 commitments) from the
// loopback fake backend, and the cost of decoding and ordering the listed pages beside a
// plain JSON parse of the same bytes.
#include "account/AuthClient.h"
#include "account/FirestoreClient.h"
#include "fakes/FakeBackend.h"
#include "fakes/FakeSecretStore.h"
#include "platform/Settings.h"
#include "records/CloudStore.h"
#include "records/RecordOrder.h"
#include "support/RunTask.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <qcoro/qcoronetworkreply.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

constexpr int kPeople = 10'000;
constexpr int kInteractions = 50'000;
constexpr int kCommitments = 5'000;
const QString kUser = QStringLiteral("U1");
const QStringList kCollections{"people", "interactions", "commitments"};

QJsonObject text(const QString& v)
{
    return {{"stringValue", v}};
}
QJsonObject boolean(bool v)
{
    return {{"booleanValue", v}};
}
QJsonObject integer(qint64 v)
{
    return {{"integerValue", QString::number(v)}};
}
QJsonObject array(const QJsonArray& values)
{
    return {{"arrayValue", QJsonObject{{"values", values}}}};
}
QJsonObject map(const QJsonObject& fields)
{
    return {{"mapValue", QJsonObject{{"fields", fields}}}};
}

// Names that sort in no particular listing order, with accents and mixed case.
QString name(QRandomGenerator& random)
{
    static const QStringList syllables{"an", "Bé", "co", "Da", "el", "fi", "Gö", "ha",
                                       "Is", "jo", "ka", "Lu", "mé", "No", "ol", "pa"};
    QString result;
    for (int i = 0, n = 2 + int(random.bounded(3)); i < n; ++i)
        result += syllables[int(random.bounded(syllables.size()))];
    return result;
}

QString moment(QRandomGenerator& random)
{
    const QDateTime base(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);
    return base.addSecs(qint64(random.bounded(2 * 365 * 86400))).toString(Qt::ISODateWithMs);
}

QJsonObject personFields(QRandomGenerator& random, int i)
{
    const QJsonObject phone =
        map({{"label", text("mobile")},
             {"value", text(QString("+1 555 %1").arg(i, 7, 10, QChar('0')))}});
    return {{"firstName", text(name(random))},
            {"lastName", text(name(random))},
            {"company", text(QString("Company %1").arg(i % 97))},
            {"phones", array({phone})},
            {"emails", array({text(QString("p%1@example.com").arg(i))})},
            {"notes", text("Met at the conference, follow up.")},
            {"isFavorite", boolean(i % 5 == 0)},
            {"isDeleted", boolean(i % 50 == 0)},
            {"createdAt", text(moment(random))}};
}

QJsonObject interactionFields(QRandomGenerator& random, int i)
{
    QJsonObject fields{{"personId", text(QString("P%1").arg(i % kPeople))},
                       {"summary", text("Talked about the plan for next quarter.")},
                       {"sourceNote", text("")},
                       {"channel", text(i % 5 ? "phone" : "inPerson")},
                       {"phoneNumber", text("+1 555 0100 123")},
                       {"callDirection", text(i % 2 ? "incoming" : "outgoing")},
                       {"callSource", text("macSync")},
                       {"callDurationSeconds", integer(i % 600)},
                       {"isDeleted", boolean(i % 40 == 0)},
                       {"createdAt", text(moment(random))}};
    if (i % 25)
        fields.insert("occurredAt", text(moment(random)));
    if (i % 5 == 0) {
        fields.insert("noteSchema", integer(2));
        fields.insert(
            "links",
            array({map({{"personId", text("P1")}, {"roles", array({text("participant")})}})}));
    }
    return fields;
}

QJsonObject commitmentFields(QRandomGenerator& random, int i)
{
    QJsonObject fields{{"personId", text(QString("P%1").arg(i % kPeople))},
                       {"title", text("Send the proposal")},
                       {"status", text(i % 3 ? "open" : "done")},
                       {"direction", text(i % 2 ? "mine" : "theirs")},
                       {"createdAt", text(moment(random))}};
    if (i % 4)
        fields.insert("dueAt", text(moment(random).left(19)));
    return fields;
}

struct Setup {
    Setup()
    {
        backend.listen();
        QRandomGenerator random(7);
        for (int i = 0; i < kPeople; ++i)
            backend.putDocument(kUser, "people", QString("P%1").arg(i), personFields(random, i));
        for (int i = 0; i < kInteractions; ++i)
            backend.putDocument(kUser, "interactions", QString("I%1").arg(i),
                                interactionFields(random, i));
        for (int i = 0; i < kCommitments; ++i)
            backend.putDocument(kUser, "commitments", QString("C%1").arg(i),
                                commitmentFields(random, i));
        session = backend.mintSession(kUser);
        secrets.store(AuthClient::keyringService, AuthClient::keyringAccount,
                      AuthTokens{session.idToken, session.refreshToken, kUser,
                                 QDateTime::currentDateTimeUtc().addYears(1)}
                          .toJson());
        const AuthEndpoints endpoints{backend.baseUrl(), backend.baseUrl(), backend.apiKey()};
        auth = std::make_unique<AuthClient>(network, secrets, settings, endpoints);
        CloudStore::Environment env;
        env.client = std::make_unique<FirestoreClient>(*auth, network, backend.baseUrl());
        store = std::make_unique<CloudStore>(*auth, std::move(env));
    }

    QTemporaryDir dir;
    Settings settings{dir.path() + "/settings.ini"};
    FakeBackend backend;
    FakeSecretStore secrets;
    FakeBackend::Session session;
    QNetworkAccessManager network;
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<CloudStore> store;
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

// The raw page bodies of each collection's listing, as the client receives them.
using Pages = std::vector<std::vector<QByteArray>>;
const Pages& pageBodies()
{
    static const Pages pages = [] {
        Setup& s = setup();
        Pages all;
        for (const QString& collection : kCollections) {
            std::vector<QByteArray> bodies;
            QString token;
            do {
                QUrl url = s.backend.baseUrl();
                url.setPath("/v1/projects/ringlore/databases/(default)/documents/users/U1/" +
                            collection);
                url.setQuery(
                    "pageSize=300" +
                    (token.isEmpty()
                         ? QString()
                         : "&pageToken=" + QString::fromLatin1(QUrl::toPercentEncoding(token))));
                bodies.push_back(runTask(fetch(s.network, url, s.session.idToken.toUtf8())));
                token = QJsonDocument::fromJson(bodies.back())
                            .object()
                            .value("nextPageToken")
                            .toString();
            } while (!token.isEmpty());
            all.push_back(std::move(bodies));
        }
        return all;
    }();
    return pages;
}

std::vector<FirestoreDoc> decode(const std::vector<QByteArray>& bodies)
{
    std::vector<FirestoreDoc> docs;
    for (const QByteArray& body : bodies) {
        const QJsonArray documents =
            QJsonDocument::fromJson(body).object().value("documents").toArray();
        for (const QJsonValue& d : documents)
            docs.push_back(FirestoreDoc::fromJson(d.toObject()));
    }
    return docs;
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
    return {publishedPeople(decode(pages[0])), publishedInteractions(decode(pages[1])),
            publishedCommitments(decode(pages[2]))};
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

using Clock = std::chrono::steady_clock;

template <typename Work> Clock::duration timed(Work work)
{
    const auto start = Clock::now();
    const auto result = work();
    const auto elapsed = Clock::now() - start;
    benchmark::DoNotOptimize(result);
    return elapsed;
}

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
        const std::vector<FirestoreDoc> people = decode(pages[0]);
        const std::vector<FirestoreDoc> interactions = decode(pages[1]);
        const std::vector<FirestoreDoc> commitments = decode(pages[2]);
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
