#pragma once

// What the cloud benchmarks share: documents as the phone app writes them, a signed-in
// account of the loopback fake backend, the raw listing pages and their decoding.
#include "account/AuthClient.h"
#include "account/FirestoreClient.h"
#include "account/FirestoreDoc.h"
#include "fakes/FakeBackend.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FirestoreValues.h"
#include "platform/Settings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace ringlore::test {

// Names with accents and mixed case, in no particular order.
QString randomName(QRandomGenerator& random);
// A moment in 2023 or 2024 as stored date text.
QString randomMoment(QRandomGenerator& random);
// The i-th phone number, "+1 (555) 000-0000" style.
QString phoneNumber(int i);

QJsonObject personFields(QRandomGenerator& random, int i);
QJsonObject interactionFields(QRandomGenerator& random, int i, int people);
QJsonObject commitmentFields(QRandomGenerator& random, int i, int people);
// People "P0" … of user.
void putPeople(FakeBackend& backend, const QString& user, int count, QRandomGenerator& random);
// The large account of user: 10,000 people (200 of them deleted), 50,000 interactions (1,250
// deleted) and 5,000 commitments.
void putLargeAccount(FakeBackend& backend, const QString& user);

// A fake backend that serves from a thread of its own once started, so that serving never
// holds up the client's main thread. Fill it and mint its sessions before start().
class BackendThread {
public:
    BackendThread();
    ~BackendThread();
    BackendThread(const BackendThread&) = delete;
    BackendThread& operator=(const BackendThread&) = delete;

    FakeBackend& backend() { return *m_backend; }
    void start();

private:
    QThread m_thread;
    FakeBackend* m_backend; // deleted on its own thread
};

// Where a fake backend serves and a session it minted.
struct ServedAccount {
    QUrl baseUrl;
    QString apiKey;
    FakeBackend::Session session;
};

// The large account of user served by a fake backend in a process of its own, so that the
// benchmark's process holds what the app's would: the client and the store, not the server.
// The server is this program run again with serveFlag and user (see serveLargeAccount).
class LargeAccountProcess {
public:
    static constexpr const char* serveFlag = "--serve-large-account";

    explicit LargeAccountProcess(const QString& user);
    ~LargeAccountProcess();
    LargeAccountProcess(const LargeAccountProcess&) = delete;
    LargeAccountProcess& operator=(const LargeAccountProcess&) = delete;

    const ServedAccount& served() const { return m_served; }

private:
    QProcess m_server;
    ServedAccount m_served;
};

// The server's side: fills a fake backend with the large account of user, tells where it
// serves on standard output and serves until standard input closes.
int serveLargeAccount(int argc, char** argv, const QString& user);

// A session of user in an in-memory keyring, and the account client over it.
struct SignedInAccount {
    SignedInAccount(FakeBackend& backend, QNetworkAccessManager& network, const QString& user);
    SignedInAccount(const ServedAccount& served, QNetworkAccessManager& network);
    std::unique_ptr<FirestoreClient> firestore(QNetworkAccessManager& network) const;

    QTemporaryDir dir;
    Settings settings;
    FakeSecretStore secrets;
    FakeBackend::Session session;
    QUrl baseUrl;
    std::unique_ptr<AuthClient> auth;
};

// The raw page bodies of one collection's listing, as the client receives them.
std::vector<QByteArray> listingPages(QNetworkAccessManager& network, const SignedInAccount& account,
                                     const QString& collection);
std::vector<FirestoreDoc> decodePages(const std::vector<QByteArray>& bodies);

using Clock = std::chrono::steady_clock;

// The longest stretch in which the main thread's event loop did not run, as a timer firing
// every millisecond on it sees while this lives.
class MainThreadGaps {
public:
    MainThreadGaps();
    Clock::duration longest() const { return m_longest; }

private:
    QTimer m_ticks;
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

// The process's heap as malloc keeps it, over all its arenas.
struct HeapUse {
    double inUseBytes = 0; // allocated and not freed, mapped blocks included
    double freeBytes = 0;  // freed and kept by malloc, resident or handed back by malloc_trim
    double freeChunks = 0;
    static HeapUse now();
};

// The process's resident memory now, in bytes.
double residentBytes();

// The time work() takes; its result is released after the clock stops, as a caller keeps it.
template <typename Work> Clock::duration timed(Work work)
{
    const auto start = Clock::now();
    const auto result = work();
    const auto elapsed = Clock::now() - start;
    benchmark::DoNotOptimize(result);
    return elapsed;
}

// The benchmarks' main: a Qt event loop for the fake backend and the clients, in an App
// (QApplication for benchmarks of widgets).
template <typename App = QCoreApplication> int runBenchmarks(int argc, char** argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace ringlore::test
