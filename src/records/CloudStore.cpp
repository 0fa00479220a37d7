#include "records/CloudStore.h"

#include "account/AccountLog.h"
#include "account/AuthClient.h"
#include "account/FirestoreClient.h"
#include "records/CallDocument.h"
#include "records/RecordsLog.h"
#include "records/StoredDate.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <malloc.h>
#include <qcoro/qcorofuture.h>

namespace ringlore {

namespace {

// One manager for every store, like the platform's shared session; it lives as long as the
// application, so requests still in flight when a store goes away end normally.
QNetworkAccessManager& sharedNetwork()
{
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

// A pool of one thread that never ends, living as long as the application.
QThreadPool* newWorker()
{
    auto* worker = new QThreadPool(QCoreApplication::instance());
    worker->setMaxThreadCount(1);
    worker->setExpiryTimeout(-1);
    return worker;
}

using Collection = CloudLists::Collection;

// The first failure of a reload and the collection whose listing gave it.
struct ListingFailure {
    std::exception_ptr error;
    QString collection;
};

// Awaits the listing to its end; the first failure judged is kept.
QCoro::Task<void> settle(QCoro::Task<void> listing, Collection collection, ListingFailure* failure)
{
    try {
        co_await std::move(listing);
    } catch (...) {
        if (!failure->error)
            *failure = {std::current_exception(), CloudLists::name(collection)};
    }
}

// What a worker thread made, or why it could not; no exception leaves a worker.
template <typename T> struct WorkerResult {
    T value;
    std::exception_ptr failure;
};

struct ReadPage {
    CloudLists lists;
    std::optional<QString> nextPageToken;
};

// On a worker thread: the page's records and the next page's token.
void readPage(Collection collection, QByteArray body, WorkerResult<ReadPage>* read)
{
    try {
        const ListedPage page(std::move(body));
        read->value.lists = CloudLists::fromPage(collection, page);
        read->value.nextPageToken = page.nextPageToken();
    } catch (...) {
        read->failure = std::current_exception();
    }
}

// Reads the page on a worker thread and adds its records to pages; the next page's token.
// Throws what reading the page threw, as listing it would.
QCoro::Task<std::optional<QString>> readOffMainThread(QThreadPool* workers, Collection collection,
                                                      QByteArray body,
                                                      std::vector<CloudLists>* pages)
{
    WorkerResult<ReadPage> read;
    QFuture<void> reading =
        QtConcurrent::run(workers, &readPage, collection, std::move(body), &read);
    co_await reading;
    if (read.failure)
        std::rethrow_exception(read.failure);
    pages->push_back(std::move(read.value.lists));
    co_return std::move(read.value.nextPageToken);
}

// Lists the collection, each page read on a worker thread as it arrives and its records added
// to pages: pages of one collection arrive in listing order.
QCoro::Task<void> listCollection(FirestoreClient& client, QThreadPool* workers,
                                 Collection collection, std::vector<CloudLists>* pages)
{
    FirestoreClient::PageReader read = [workers, collection, pages](QByteArray body) {
        return readOffMainThread(workers, collection, std::move(body), pages);
    };
    co_await client.listPages(CloudLists::name(collection), std::move(read));
}

// On a worker thread: the pages' lists in display order.
void putInOrder(std::vector<CloudLists> pages, QLocale locale, WorkerResult<CloudLists>* ordered)
{
    try {
        ordered->value = CloudLists::inDisplayOrder(std::move(pages), locale);
    } catch (...) {
        ordered->failure = std::current_exception();
    }
}

// Frees the records on a worker thread, as a large account's take the main thread long to
// free, and hands the memory pages left free back to the system: malloc keeps them otherwise.
template <typename Records> void releaseOffMainThread(QThreadPool* workers, Records records)
{
    workers->start([records = std::move(records)]() mutable {
        records = {};
#ifndef __SANITIZE_ADDRESS__
        // Under AddressSanitizer nothing came from glibc's heap, and trimming it there trips
        // glibc's own check on the arenas as threads end.
        malloc_trim(0);
#endif
    });
}

} // namespace

QString CloudStore::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FirestoreError& e) {
        return e.errorDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

CloudStore::CloudStore(AuthClient& auth, const QUrl& firestoreBase, QObject* parent)
    : CloudStore(
          auth,
          Environment{std::make_unique<FirestoreClient>(auth, sharedNetwork(), firestoreBase)},
          parent)
{
}

CloudStore::CloudStore(AuthClient& auth, Environment env, QObject* parent)
    : QObject(parent), m_auth(auth), m_env(std::move(env)), m_userId(currentUserId())
{
    connect(&m_auth, &AuthClient::tokensChanged, this, &CloudStore::accountChanged);
}

std::array<QThreadPool*, 2> CloudStore::sharedWorkers()
{
    static const std::array<QThreadPool*, 2> workers = {newWorker(), newWorker()};
    return workers;
}

CloudStore::~CloudStore() = default;

std::optional<QString> CloudStore::currentUserId() const
{
    const std::optional<AuthTokens>& tokens = m_auth.tokens();
    return tokens ? std::optional(tokens->localId) : std::nullopt;
}

// Another account's records must never show or be linked: a sign-out or a different user
// empties the lists. A token refresh of the same user changes nothing.
void CloudStore::accountChanged()
{
    std::optional<QString> user = currentUserId();
    if (user == m_userId)
        return;
    m_userId = std::move(user);
    setLists({});
    setLoadedAt(std::nullopt);
}

QCoro::Task<void> CloudStore::reload()
{
    if (m_loading) {
        // Remembered, not queued: the running reload goes round once more when it ends.
        m_reloadAgain = true;
        co_return;
    }
    QPointer<CloudStore> self(this);
    setLoading(true);
    do {
        m_reloadAgain = false;
        co_await reloadOnce();
        if (!self)
            co_return;
    } while (m_reloadAgain);
    setLoading(false);
}

QCoro::Task<void> CloudStore::reloadOnce()
{
    QPointer<CloudStore> self(this);
    setError(std::nullopt);
    const std::optional<QString> user = m_userId;
    const QLocale locale; // the people order's, as the user has it now
    // The records are made, ordered and, should they not be shown, freed on the thread the
    // shown lists were not made on.
    const int worker = 1 - m_listsWorker;
    QThreadPool* workers = m_env.workers[std::size_t(worker)];
    // All three are in flight at once.
    std::vector<CloudLists> pages;
    QCoro::Task<void> people = listCollection(*m_env.client, workers, Collection::people, &pages);
    QCoro::Task<void> interactions =
        listCollection(*m_env.client, workers, Collection::interactions, &pages);
    QCoro::Task<void> commitments =
        listCollection(*m_env.client, workers, Collection::commitments, &pages);
    // A failure is judged in that order too: a later listing's error never hides an earlier
    // one's. The listings cannot be cancelled mid-request, so each is awaited to its end.
    ListingFailure failure;
    co_await settle(std::move(people), Collection::people, &failure);
    co_await settle(std::move(interactions), Collection::interactions, &failure);
    co_await settle(std::move(commitments), Collection::commitments, &failure);
    if (failure.error || !self) {
        releaseOffMainThread(workers, std::move(pages));
        if (!self)
            co_return;
        qCWarning(lcRecords, "Loading the %s failed: %s", qUtf8Printable(failure.collection),
                  qUtf8Printable(logText(failure.error)));
        setError(describe(failure.error));
        co_return;
    }
    WorkerResult<CloudLists> ordered;
    QFuture<void> ordering =
        QtConcurrent::run(workers, &putInOrder, std::move(pages), locale, &ordered);
    co_await ordering;
    if (!self || m_userId != user) {
        releaseOffMainThread(workers, std::move(ordered.value));
        co_return;
    }
    if (ordered.failure) {
        qCWarning(lcRecords, "Ordering the lists failed: %s",
                  qUtf8Printable(logText(ordered.failure)));
        setError(describe(ordered.failure));
        co_return;
    }
    setLists(std::move(ordered.value));
    m_listsWorker = worker;
    setLoadedAt(m_env.now());
}

QString CloudStore::personName(const QString& personId) const
{
    if (const std::optional<CloudPerson> person = personWithId(personId))
        return person->displayName();
    return personId.isEmpty() ? QStringLiteral("—") : QStringLiteral("Unknown person");
}

std::optional<CloudPerson> CloudStore::personWithId(const QString& id) const
{
    if (id.isEmpty())
        return std::nullopt;
    // The first person of an id, as peopleById keeps it.
    for (const CloudPerson& person : m_lists.people) {
        if (person.id == id)
            return person;
    }
    return std::nullopt;
}

QHash<QString, CloudPerson> CloudStore::peopleById() const
{
    QHash<QString, CloudPerson> byId;
    for (const CloudPerson& person : m_lists.people) {
        if (!byId.contains(person.id))
            byId.insert(person.id, person);
    }
    return byId;
}

qsizetype CloudStore::callInteractionIndex(const RawCallRow& row) const
{
    const QString id = callDocumentId(row.uniqueID);
    for (std::size_t i = 0; i < m_lists.interactions.size(); ++i) {
        if (m_lists.interactions[i].id == id)
            return qsizetype(i);
    }
    return -1;
}

std::optional<CloudInteraction> CloudStore::interactionForCall(const RawCallRow& row) const
{
    const qsizetype index = callInteractionIndex(row);
    return index < 0 ? std::nullopt : std::optional(m_lists.interactions[std::size_t(index)]);
}

std::vector<CloudInteraction> CloudStore::interactionsForPerson(const QString& personId) const
{
    std::vector<CloudInteraction> found;
    for (const CloudInteraction& interaction : m_lists.interactions) {
        if (interaction.personId == personId)
            found.push_back(interaction);
    }
    return found;
}

std::vector<CloudCommitment> CloudStore::openCommitmentsForPerson(const QString& personId) const
{
    std::vector<CloudCommitment> found;
    for (const CloudCommitment& commitment : m_lists.commitments) {
        if (commitment.personId == personId && commitment.status != QLatin1String("done"))
            found.push_back(commitment);
    }
    return found;
}

std::optional<QDateTime> CloudStore::parseDate(const std::optional<QString>& text)
{
    return ringlore::parseDate(text);
}

QString CloudStore::formatDate(const std::optional<QString>& text)
{
    return ringlore::formatDate(text);
}

QString CloudStore::relativeTime(const std::optional<QString>& text)
{
    return ringlore::relativeTime(text);
}

void CloudStore::setLists(CloudLists lists)
{
    m_lists.people.swap(lists.people);
    emit peopleChanged();
    m_lists.interactions.swap(lists.interactions);
    m_lists.interactionLinks.swap(lists.interactionLinks);
    emit interactionsChanged();
    m_lists.commitments.swap(lists.commitments);
    emit commitmentsChanged();
    releaseOffMainThread(m_env.workers[std::size_t(m_listsWorker)], std::move(lists));
}

void CloudStore::setLoading(bool loading)
{
    m_loading = loading;
    emit loadingChanged();
}

void CloudStore::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    emit errorChanged();
}

void CloudStore::setLoadedAt(std::optional<QDateTime> loadedAt)
{
    m_loadedAt = std::move(loadedAt);
    emit loadedAtChanged();
}

} // namespace ringlore
