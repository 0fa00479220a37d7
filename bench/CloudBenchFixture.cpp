/*
 * Builds the test data and plumbing that the cloud benchmarks share. Seeded generators turn an
 * index into person, interaction and commitment fields, and putLargeAccount loads them into a
 * FakeBackend. That backend serves either on a thread of its own (BackendThread) or in a child run
 * of the same program (LargeAccountProcess, which talks to serveLargeAccount over pipes).
 * SignedInAccount plants a minted session in an in-memory keyring and builds the AuthClient over
 * it, listingPages walks one collection page by page over HTTP, and decodePages turns those bodies
 * into FirestoreDoc values. MainThreadGaps, HeapUse and residentBytes measure the event loop and
 * memory around that work.
 */
#include "CloudBenchFixture.h"

#include "support/RunTask.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <qcoro/qcoronetworkreply.h>
#include <unistd.h>

namespace ringlore::test {

QString randomName(QRandomGenerator& random)
{
    static const QStringList syllables{"an", "Bé", "co", "Da", "el", "fi", "Gö", "ha",
                                       "Is", "jo", "ka", "Lu", "mé", "No", "ol", "pa"};
    QString result;
    // A name has two to four syllables because bounded(3) yields 0 to 2. For example, a first draw
    // of 0 asks for two syllables, and draws of 0 and 4 then give "anel".
    for (int i = 0, n = 2 + int(random.bounded(3)); i < n; ++i)
        result += syllables[int(random.bounded(syllables.size()))];
    return result;
}

QString randomMoment(QRandomGenerator& random)
{
    const QDateTime base(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC);
    // Adds up to 730 days' worth of seconds to the base and prints the result in UTC with
    // milliseconds. Each call uses one draw, so the order of the calls fixes every later value.
    return base.addSecs(qint64(random.bounded(2 * 365 * 86400))).toString(Qt::ISODateWithMs);
}

QString phoneNumber(int i)
{
    // Splits i into a three-digit and a four-digit group, both zero-padded: i = 12345 gives "+1
    // (555) 001-2345".
    return QStringLiteral("+1 (555) %1-%2")
        .arg(i / 10000, 3, 10, QChar(u'0'))
        .arg(i % 10000, 4, 10, QChar(u'0'));
}

QJsonObject personFields(QRandomGenerator& random, int i)
{
    const QJsonObject phone = map({{"label", text("mobile")}, {"value", text(phoneNumber(i))}});
    // Every fifth person is a favourite and every fiftieth is deleted, and the company cycles
    // through 97 names by i % 97.
    return {{"firstName", text(randomName(random))},
            {"lastName", text(randomName(random))},
            {"company", text(QString("Company %1").arg(i % 97))},
            {"phones", array({phone})},
            {"emails", array({text(QString("p%1@example.com").arg(i))})},
            {"notes", text("Met at the conference, follow up.")},
            {"isFavorite", boolean(i % 5 == 0)},
            {"isDeleted", boolean(i % 50 == 0)},
            {"createdAt", text(randomMoment(random))}};
}

QJsonObject interactionFields(QRandomGenerator& random, int i, int people)
{
    // personId wraps with i % people, so interactions spread evenly over the people: with 10,000
    // people, interaction 10,003 points at P3.
    QJsonObject fields{{"personId", text(QString("P%1").arg(i % people))},
                       {"summary", text("Talked about the plan for next quarter.")},
                       {"sourceNote", text("")},
                       {"channel", text(i % 5 ? "phone" : "inPerson")},
                       {"phoneNumber", text("+1 555 0100 123")},
                       {"callDirection", text(i % 2 ? "incoming" : "outgoing")},
                       {"callSource", text("macSync")},
                       {"callDurationSeconds", integer(i % 600)},
                       {"isDeleted", boolean(i % 40 == 0)},
                       {"createdAt", text(randomMoment(random))}};
    // Every 25th interaction has no occurredAt. Skipping it also skips a random draw, which shifts
    // all later generated values.
    if (i % 25)
        fields.insert("occurredAt", text(randomMoment(random)));
    // Only the interactions with i % 5 == 0 are in person (see channel), and only they carry
    // schema 2 and a participant link to P1.
    if (i % 5 == 0) {
        fields.insert("noteSchema", integer(2));
        fields.insert(
            "links",
            array({map({{"personId", text("P1")}, {"roles", array({text("participant")})}})}));
    }
    return fields;
}

QJsonObject commitmentFields(QRandomGenerator& random, int i, int people)
{
    QJsonObject fields{{"personId", text(QString("P%1").arg(i % people))},
                       {"title", text("Send the proposal")},
                       {"status", text(i % 3 ? "open" : "done")},
                       {"direction", text(i % 2 ? "mine" : "theirs")},
                       {"createdAt", text(randomMoment(random))}};
    // Three commitments in four have a due date. left(19) keeps "yyyy-MM-ddTHH:mm:ss" and drops
    // the milliseconds and the zone marker.
    if (i % 4)
        fields.insert("dueAt", text(randomMoment(random).left(19)));
    return fields;
}

void putPeople(FakeBackend& backend, const QString& user, int count, QRandomGenerator& random)
{
    for (int i = 0; i < count; ++i)
        backend.putDocument(user, "people", QString("P%1").arg(i), personFields(random, i));
}

void putLargeAccount(FakeBackend& backend, const QString& user)
{
    constexpr int people = 10'000;
    // The fixed seed makes the account identical on every run and in every process, as long as
    // people, interactions and commitments are generated in this order.
    QRandomGenerator random(7);
    putPeople(backend, user, people, random);
    for (int i = 0; i < 50'000; ++i)
        backend.putDocument(user, "interactions", QString("I%1").arg(i),
                            interactionFields(random, i, people));
    for (int i = 0; i < 5'000; ++i)
        backend.putDocument(user, "commitments", QString("C%1").arg(i),
                            commitmentFields(random, i, people));
}

BackendThread::BackendThread() : m_backend(new FakeBackend)
{
    // Listening here, before start() moves the backend, gives it its address for baseUrl and
    // mintSession on the constructing thread.
    m_backend->listen();
}

BackendThread::~BackendThread()
{
    // Without start() the deleteLater connection was never made, so the backend is deleted here.
    // Otherwise quitting the thread emits finished, deleteLater removes the backend on its own
    // thread, and wait() blocks until the thread is done.
    if (!m_thread.isRunning()) {
        delete m_backend;
        return;
    }
    m_thread.quit();
    m_thread.wait();
}

void BackendThread::start()
{
    m_backend->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_backend, &QObject::deleteLater);
    m_thread.start();
}

MainThreadGaps::MainThreadGaps() : m_last(Clock::now())
{
    // Each 1 ms timeout records the time since the previous one, counting from construction. Ticks
    // come only while the event loop runs, so a stall shows up as a long gap.
    m_ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_ticks, &QTimer::timeout, [this] {
        const Clock::time_point now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    });
    m_ticks.start(1);
}

HeapUse HeapUse::now()
{
    const struct mallinfo2 heap = mallinfo2();
    // uordblks counts arena chunks in use and hblkhd the blocks mapped on their own; fordblks is
    // the free space and ordblks the number of free chunks.
    return {double(heap.uordblks + heap.hblkhd), double(heap.fordblks), double(heap.ordblks)};
}

double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // Pages: the program's size, then the resident part.
    const QList<QByteArray> pages = statm.readAll().split(' ');
    // Gives 0 when statm can't be read or has fewer than two fields. For example, 25,000 resident
    // pages of 4,096 bytes give 102,400,000.
    return pages.size() > 1 ? pages[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

LargeAccountProcess::LargeAccountProcess(const QString& user)
{
    // Only standard error is forwarded; standard output stays piped so that the child's single
    // line can be read here.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(serveFlag), user});
    // Waits up to five minutes at a time, since the child fills the whole large account before it
    // prints. If no line arrives, the program stops with qFatal.
    while (!m_server.canReadLine()) {
        if (!m_server.waitForReadyRead(
                int(std::chrono::milliseconds(std::chrono::minutes(5)).count())))
            qFatal("the fake backend's process did not start");
    }
    const QStringList words = QString::fromUtf8(m_server.readLine()).trimmed().split(u' ');
    if (words.size() != 4)
        qFatal("the fake backend's process said no address");
    // The line holds the base URL, API key, ID token and refresh token. The session's third field
    // is user, the same user the child minted the session for.
    m_served = {QUrl(words[0]), words[1], {words[2], words[3], user}};
}

LargeAccountProcess::~LargeAccountProcess()
{
    // Closing the child's standard input makes its read return end-of-file, and that is what quits
    // its event loop.
    m_server.closeWriteChannel();
    m_server.waitForFinished();
}

int serveLargeAccount(int argc, char** argv, const QString& user)
{
    QCoreApplication app(argc, argv);
    FakeBackend backend;
    if (!backend.listen())
        return 1;
    putLargeAccount(backend, user);
    const FakeBackend::Session session = backend.mintSession(user);
    std::printf("%s %s %s %s\n", qPrintable(backend.baseUrl().toString()),
                qPrintable(backend.apiKey()), qPrintable(session.idToken),
                qPrintable(session.refreshToken));
    // Standard output is a pipe here and may be buffered, so the line is flushed for the parent to
    // read it at once.
    std::fflush(stdout);
    // Any byte read from standard input is discarded; only end-of-file or a read error quits.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) <= 0)
            app.quit();
    });
    return app.exec();
}

SignedInAccount::SignedInAccount(FakeBackend& backend, QNetworkAccessManager& network,
                                 const QString& user)
    : SignedInAccount(ServedAccount{backend.baseUrl(), backend.apiKey(), backend.mintSession(user)},
                      network)
{
}

// dir is declared before settings, so it is constructed first and its path exists when settings is
// built. Reordering these members would break that.
SignedInAccount::SignedInAccount(const ServedAccount& served, QNetworkAccessManager& network)
    : settings(dir.path() + QStringLiteral("/settings.ini")), session(served.session),
      baseUrl(served.baseUrl)
{
    // The minted tokens, with an expiry one year ahead, go into the fake keyring under
    // AuthClient's service and account before AuthClient is built over that keyring.
    secrets.store(AuthClient::keyringService, AuthClient::keyringAccount,
                  AuthTokens{session.idToken, session.refreshToken, session.localId,
                             QDateTime::currentDateTimeUtc().addYears(1)}
                      .toJson());
    const AuthEndpoints endpoints{baseUrl, baseUrl, served.apiKey};
    auth = std::make_unique<AuthClient>(network, secrets, settings, endpoints);
}

std::unique_ptr<FirestoreClient> SignedInAccount::firestore(QNetworkAccessManager& network) const
{
    return std::make_unique<FirestoreClient>(*auth, network, baseUrl);
}

namespace {

QCoro::Task<QByteArray> fetch(QNetworkAccessManager& network, QUrl url, QByteArray bearer)
{
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + bearer);
    // The unique_ptr owns the reply, which is deleted when the coroutine ends. The body is
    // returned whatever the reply's status.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await reply.get();
    const QByteArray body = reply->readAll();
    co_return body;
}

} // namespace

std::vector<QByteArray> listingPages(QNetworkAccessManager& network, const SignedInAccount& account,
                                     const QString& collection)
{
    std::vector<QByteArray> bodies;
    QString token;
    // Each round asks for up to 300 documents and passes the previous nextPageToken,
    // percent-encoded. The loop ends on a page with no token, which includes a body that isn't
    // JSON; at least one request is always made.
    do {
        QUrl url = account.baseUrl;
        url.setPath(QStringLiteral("/v1/projects/ringlore/databases/(default)/documents/users/") +
                    account.session.localId + u'/' + collection);
        url.setQuery(QStringLiteral("pageSize=300") +
                     (token.isEmpty() ? QString()
                                      : QStringLiteral("&pageToken=") +
                                            QString::fromLatin1(QUrl::toPercentEncoding(token))));
        // runTask completes the fetch before the next token is read from the body just stored.
        bodies.push_back(runTask(fetch(network, url, account.session.idToken.toUtf8())));
        token = QJsonDocument::fromJson(bodies.back())
                    .object()
                    .value(QLatin1String("nextPageToken"))
                    .toString();
    } while (!token.isEmpty());
    return bodies;
}

std::vector<FirestoreDoc> decodePages(const std::vector<QByteArray>& bodies)
{
    std::vector<FirestoreDoc> docs;
    for (const QByteArray& body : bodies) {
        // A body with no documents array adds nothing; the documents keep the order of the pages.
        const QJsonArray documents =
            QJsonDocument::fromJson(body).object().value(QLatin1String("documents")).toArray();
        for (const QJsonValue& d : documents)
            docs.push_back(FirestoreDoc::fromJson(d.toObject()));
    }
    return docs;
}

} // namespace ringlore::test
