// The four writes of the store. Each writes one document and then reloads the whole store;
// a failed write throws before any reload, except when the document it changes is gone.
// A client call is started before the try that awaits it: awaited inside, with the kind of
// document copied into it, GCC 12 built code that corrupted the heap.

#include "account/AccountLog.h"
#include "account/FirestoreClient.h"
#include "calls/PendingCall.h"
#include "records/CallDocument.h"
#include "records/CloudStore.h"
#include "records/PersonLinks.h"
#include "records/RecordsLog.h"
#include "records/StoredDate.h"

#include <QPointer>
#include <QUuid>

namespace ringlore {

namespace {

const QString kInteractions = QStringLiteral("interactions");
const QString kCommitments = QStringLiteral("commitments");
const QString kPersonId = QStringLiteral("personId");
const QString kSummary = QStringLiteral("summary");

QString newDocumentId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// For a name in both maps, the value of `from` wins.
PlainValue::Map mergeFields(PlainValue::Map into, const PlainValue::Map& from)
{
    for (const auto& [name, value] : from)
        into.insert_or_assign(name, value);
    return into;
}

QStringList fieldNames(const PlainValue::Map& fields)
{
    QStringList names;
    for (const auto& entry : fields)
        names.append(entry.first);
    return names;
}

PlainValue::List linkValues(const std::vector<PersonLink>& links)
{
    return PlainValue::List(links.begin(), links.end());
}

PlainValue::List textValues(const QStringList& texts)
{
    return PlainValue::List(texts.begin(), texts.end());
}

// Names the kind of document a failed write was for, never its fields.
void logSaveFailure(const QString& collection, const std::exception_ptr& failure)
{
    qCWarning(lcRecords, "Saving to %s failed: %s", qUtf8Printable(collection),
              qUtf8Printable(logText(failure)));
}

} // namespace

QCoro::Task<void> CloudStore::addNote(QString personId, QString summary, QString sourceNote,
                                      QString channel)
{
    const QString now = storedDateText(m_env.now());
    PlainValue::Map fields{
        {kPersonId, personId},
        {QStringLiteral("occurredAt"), now},
        {QStringLiteral("createdAt"), now},
        {kSummary, summary},
        {QStringLiteral("sourceNote"), sourceNote},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("isDeleted"), false},
    };
    co_await write(kInteractions, newDocumentId(), std::move(fields));
}

QCoro::Task<void> CloudStore::addFollowUp(QString personId, QString title,
                                          std::optional<QDateTime> dueAt, QString direction)
{
    PlainValue::Map fields{
        {kPersonId, personId},
        {QStringLiteral("title"), title},
        {QStringLiteral("status"), "open"},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("remindAtDueTime"), false},
        {QStringLiteral("createdAt"), storedDateText(m_env.now())},
        {QStringLiteral("isDeleted"), false},
    };
    if (dueAt)
        fields.emplace(QStringLiteral("dueAt"), dueAtText(*dueAt));
    co_await write(kCommitments, newDocumentId(), std::move(fields));
}

QCoro::Task<void> CloudStore::setCommitmentDone(CloudCommitment commitment, bool done)
{
    const QString now = storedDateText(m_env.now());
    PlainValue::Map fields{
        {QStringLiteral("status"), done ? "done" : "open"},
        {QStringLiteral("updatedAt"), now},
        {QStringLiteral("completedAt"), done ? PlainValue(now) : PlainValue()},
    };
    QStringList mask{QStringLiteral("status"), QStringLiteral("updatedAt"),
                     QStringLiteral("completedAt")};
    co_await updateExisting(kCommitments, commitment.id, std::move(fields), std::move(mask),
                            QStringLiteral("This follow-up was deleted on another device."));
}

QCoro::Task<void> CloudStore::saveCall(RawCallRow row, QString personId, QString summary)
{
    QPointer<CloudStore> self(this);
    const QString id = callDocumentId(row.uniqueID);
    const QString now = storedDateText(m_env.now());
    PlainValue::Map update{
        {kPersonId, personId}, {kSummary, summary}, {QStringLiteral("updatedAt"), now}};

    const qsizetype index = callInteractionIndex(row);
    if (index < 0) {
        const PendingCall call = PendingCall::fromRow(row);
        PlainValue::Map document =
            mergeFields(callInteractionFields(call.direction, call.address, call.occurredAt,
                                              call.durationSec, now),
                        update);
        QCoro::Task<bool> creating =
            m_env.client->createDocumentIfAbsent(kInteractions, id, std::move(document));
        bool created = false;
        try {
            created = co_await std::move(creating);
        } catch (...) {
            logSaveFailure(kInteractions, std::current_exception());
            throw;
        }
        if (!self)
            co_return;
        if (created) {
            co_await reload();
            co_return;
        }
        // The document exists though the store did not show it (uploaded meanwhile, or
        // deleted). An empty note must not wipe one written on the phone.
        if (summary.isEmpty())
            update.erase(kSummary);
    } else if (m_lists.interactions[std::size_t(index)].noteSchema >= 2) {
        if (personId.isEmpty()) {
            update.erase(kPersonId); // the stored person and links stay as they are
        } else {
            const std::vector<PersonLink> links = primaryLinks(storedLinksAt(index), personId);
            update.emplace(QStringLiteral("links"), linkValues(links));
            update.emplace(QStringLiteral("linkedPersonIds"), textValues(linkedPersonIds(links)));
        }
    }
    QStringList mask = fieldNames(update);
    co_await updateExisting(kInteractions, id, std::move(update), std::move(mask),
                            QStringLiteral("This call was deleted on another device."));
}

// The stored links of the published interaction at index, with their values' kinds as
// listed; no links unless the field is an array of maps.
std::vector<PersonLink> CloudStore::storedLinksAt(qsizetype index) const
{
    const std::optional<PlainValue::List>& stored = m_lists.interactionLinks[std::size_t(index)];
    if (!stored)
        return {};
    std::vector<PersonLink> links;
    for (const std::optional<PlainValue>& entry : *stored) {
        if (!entry || !entry->asMap())
            return {};
        links.push_back(*entry->asMap());
    }
    return links;
}

QCoro::Task<void> CloudStore::write(QString collection, QString id, PlainValue::Map fields)
{
    QPointer<CloudStore> self(this);
    QCoro::Task<> patching = m_env.client->patchDocument(collection, std::move(id),
                                                         std::move(fields), std::nullopt, false);
    try {
        co_await std::move(patching);
    } catch (...) {
        logSaveFailure(collection, std::current_exception());
        throw;
    }
    if (self)
        co_await reload();
}

QCoro::Task<void> CloudStore::updateExisting(QString collection, QString id, PlainValue::Map fields,
                                             QStringList mask, QString goneText)
{
    QPointer<CloudStore> self(this);
    QCoro::Task<> patching = m_env.client->patchDocument(collection, std::move(id),
                                                         std::move(fields), std::move(mask), false);
    bool gone = false;
    try {
        co_await std::move(patching);
    } catch (const FirestoreError& error) {
        logSaveFailure(collection, std::current_exception());
        gone = error.isNotFound();
        if (!gone)
            throw;
    } catch (...) {
        logSaveFailure(collection, std::current_exception());
        throw;
    }
    if (self)
        co_await reload();
    if (gone)
        throw DeletedElsewhereError(goneText);
}

} // namespace ringlore
