#include "records/CloudStore.h"

#include "account/AccountLog.h"
#include "account/AuthClient.h"
#include "account/FirestoreClient.h"
#include "records/CallDocument.h"
#include "records/RecordOrder.h"
#include "records/RecordsLog.h"
#include "records/StoredDate.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace ringlore {

namespace {

const QString kPeople = QStringLiteral("people");
const QString kInteractions = QStringLiteral("interactions");
const QString kCommitments = QStringLiteral("commitments");

// One manager for every store, like the platform's shared session; it lives as long as the
// application, so requests still in flight when a store goes away end normally.
QNetworkAccessManager& sharedNetwork()
{
    static QNetworkAccessManager* network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

// The first failure of a reload and the collection whose listing gave it.
struct ListingFailure {
    std::exception_ptr error;
    QString collection;
};

// The listing's documents; on failure none, and the first failure judged is kept.
QCoro::Task<std::vector<FirestoreDoc>> settle(QCoro::Task<std::vector<FirestoreDoc>> listing,
                                              QString collection, ListingFailure* failure)
{
    try {
        std::vector<FirestoreDoc> docs = co_await std::move(listing);
        co_return docs;
    } catch (...) {
        if (!failure->error)
            *failure = {std::current_exception(), collection};
    }
    co_return std::vector<FirestoreDoc>();
}

} // namespace

struct CloudStore::Listing {
    std::vector<FirestoreDoc> people;
    std::vector<FirestoreDoc> interactions;
    std::vector<FirestoreDoc> commitments;
};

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

CloudStore::CloudStore(AuthClient& auth, QObject* parent)
    : CloudStore(auth, Environment{std::make_unique<FirestoreClient>(auth, sharedNetwork())},
                 parent)
{
}

CloudStore::CloudStore(AuthClient& auth, Environment env, QObject* parent)
    : QObject(parent), m_auth(auth), m_env(std::move(env)), m_userId(currentUserId())
{
    connect(&m_auth, &AuthClient::tokensChanged, this, &CloudStore::accountChanged);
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
    setPeople({});
    setInteractions({}, {});
    setCommitments({});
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
    // All three are in flight at once.
    QCoro::Task<std::vector<FirestoreDoc>> people = m_env.client->listDocuments(kPeople);
    QCoro::Task<std::vector<FirestoreDoc>> interactions =
        m_env.client->listDocuments(kInteractions);
    QCoro::Task<std::vector<FirestoreDoc>> commitments = m_env.client->listDocuments(kCommitments);
    // A failure is judged in that order too: a later listing's error never hides an earlier
    // one's. The listings cannot be cancelled mid-request, so each is awaited to its end.
    ListingFailure failure;
    Listing listing;
    listing.people = co_await settle(std::move(people), kPeople, &failure);
    listing.interactions = co_await settle(std::move(interactions), kInteractions, &failure);
    listing.commitments = co_await settle(std::move(commitments), kCommitments, &failure);
    if (!self)
        co_return;
    if (failure.error) {
        qCWarning(lcRecords, "Loading the %s failed: %s", qUtf8Printable(failure.collection),
                  qUtf8Printable(logText(failure.error)));
        setError(describe(failure.error));
    } else if (m_userId == user) {
        publish(listing);
    }
}

void CloudStore::publish(const Listing& listing)
{
    setPeople(publishedPeople(listing.people));
    PublishedInteractions interactions = publishedInteractions(listing.interactions);
    setInteractions(std::move(interactions.interactions), std::move(interactions.links));
    setCommitments(publishedCommitments(listing.commitments));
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
    for (const CloudPerson& person : m_people) {
        if (person.id == id)
            return person;
    }
    return std::nullopt;
}

QHash<QString, CloudPerson> CloudStore::peopleById() const
{
    QHash<QString, CloudPerson> byId;
    for (const CloudPerson& person : m_people) {
        if (!byId.contains(person.id))
            byId.insert(person.id, person);
    }
    return byId;
}

qsizetype CloudStore::callInteractionIndex(const RawCallRow& row) const
{
    const QString id = callDocumentId(row.uniqueID);
    for (std::size_t i = 0; i < m_interactions.size(); ++i) {
        if (m_interactions[i].id == id)
            return qsizetype(i);
    }
    return -1;
}

std::optional<CloudInteraction> CloudStore::interactionForCall(const RawCallRow& row) const
{
    const qsizetype index = callInteractionIndex(row);
    return index < 0 ? std::nullopt : std::optional(m_interactions[std::size_t(index)]);
}

std::vector<CloudInteraction> CloudStore::interactionsForPerson(const QString& personId) const
{
    std::vector<CloudInteraction> found;
    for (const CloudInteraction& interaction : m_interactions) {
        if (interaction.personId == personId)
            found.push_back(interaction);
    }
    return found;
}

std::vector<CloudCommitment> CloudStore::openCommitmentsForPerson(const QString& personId) const
{
    std::vector<CloudCommitment> found;
    for (const CloudCommitment& commitment : m_commitments) {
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

void CloudStore::setPeople(std::vector<CloudPerson> people)
{
    m_people = std::move(people);
    emit peopleChanged();
}

void CloudStore::setInteractions(std::vector<CloudInteraction> interactions,
                                 std::vector<StoredLinks> links)
{
    m_interactions = std::move(interactions);
    m_interactionLinks = std::move(links);
    emit interactionsChanged();
}

void CloudStore::setCommitments(std::vector<CloudCommitment> commitments)
{
    m_commitments = std::move(commitments);
    emit commitmentsChanged();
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
