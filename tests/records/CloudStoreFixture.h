/*
 * Test support for the cloud record store. The fixture signs a fake account in and builds a store
 * whose client talks to the fake backend and whose clock reads the fixture's `now`. It also has
 * helpers to seed documents and read the request log. HeldWorkers is a one-thread pool whose tasks
 * queue behind a blocker until the test releases it. SetUp must run before makeStore, because the
 * store's client is built over `auth`.
 */
#pragma once

#include "account/AccountFixture.h"
#include "account/FirestoreClient.h"
#include "fakes/FirestoreValues.h"
#include "records/CloudStore.h"
#include "support/QtPrinting.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSemaphore>
#include <QThreadPool>
#include <array>
#include <ostream>
#include <utility>

namespace ringlore::test {

// A store over the fake backend, signed in as U1, with a clock the test sets.
class CloudStoreFixture : public AccountFixture {
protected:
    static inline const QString user = QStringLiteral("U1");

    void SetUp() override
    {
        AccountFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The session expires 3000 s after now, so a test that moves now forward by 3600 s makes
        // the next request refresh the token.
        storeSession(user, now.addSecs(3000));
        auth = makeClient();
        store = makeStore();
    }

    std::unique_ptr<CloudStore>
    makeStore(std::array<QThreadPool*, 2> workers = CloudStore::sharedWorkers())
    {
        CloudStore::Environment env;
        env.client = std::make_unique<FirestoreClient>(*auth, network, backend.baseUrl());
        // Captures this, so each call reads the current value of now: moving now in a test moves
        // the store's clock too, and a published reload's loadedAt equals it.
        env.now = [this] { return now; };
        env.workers = workers;
        return std::make_unique<CloudStore>(*auth, std::move(env));
    }

    void put(const QString& collection, const QString& id, const QJsonObject& fields)
    {
        backend.putDocument(user, collection, id, fields);
    }

    QJsonObject stored(const QString& collection, const QString& id) const
    {
        return backend.document(user, collection, id).value_or(QJsonObject());
    }

    std::vector<FakeRequest> requestsFrom(int first) const
    {
        const auto& log = backend.requests();
        // The start is clamped to the log's size, so a start past the end gives an empty list
        // rather than an invalid range.
        return {log.begin() + std::min<std::size_t>(std::size_t(first), log.size()), log.end()};
    }

    static bool isListing(const FakeRequest& r) { return r.method == "GET"; }
    static QString collectionOf(const FakeRequest& r)
    {
        // A listing's path ends in the collection, while a write's path ends in the collection and
        // then the document id, so for writes the collection is one segment further back.
        return r.pathSegments.value(r.pathSegments.size() - (r.method == "GET" ? 1 : 2));
    }
    static QJsonObject bodyFields(const FakeRequest& r)
    {
        return QJsonDocument::fromJson(r.body).object().value("fields").toObject();
    }

    int listingCount() const
    {
        int n = 0;
        for (const FakeRequest& r : backend.requests())
            n += isListing(r);
        return n;
    }

    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<CloudStore> store;
};

// Worker threads that start nothing until released, so a store's work off the main thread
// waits for the test.
class HeldWorkers {
public:
    HeldWorkers()
    {
        // With one thread, the blocker started by hold() occupies it and every task started later
        // queues behind it.
        m_pool.setMaxThreadCount(1);
        hold();
    }
    ~HeldWorkers()
    {
        // Releasing first lets a queued blocker finish, so waitForDone returns instead of waiting
        // on a semaphore nobody frees.
        release();
        m_pool.waitForDone();
    }

    QThreadPool* pool() { return &m_pool; }
    // Holds what is started from now on, until release().
    void hold()
    {
        m_pool.start([this] { m_gate.acquire(); });
        m_released = false;
    }
    void release()
    {
        // The flag keeps a second release without a hold in between from adding to the semaphore.
        if (!m_released)
            m_gate.release();
        m_released = true;
    }

private:
    QThreadPool m_pool;
    QSemaphore m_gate;
    bool m_released = false;
};

} // namespace ringlore::test
