/*
 * Computes display orders for people, interactions and commitments as permutations of record
 * positions. Each function builds one key per record, then stableOrder sorts the positions by
 * those keys, and inOrder in the header applies the result.
 */
#include "records/RecordOrder.h"

#include "records/StoredDate.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <algorithm>
#include <numeric>

namespace ringlore {

namespace {

// Keys for unreadable dates. Newest-first order puts undated interactions at or after every dated
// one. Undated commitments count as due at the start of year 4001.
const qint64 kDistantPast = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
const qint64 kDistantFuture =
    QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();

qint64 dateKey(const std::optional<QString>& text, qint64 unreadable, const LocalZone& zone)
{
    const std::optional<QDateTime> date = parseDate(text, zone);
    return date ? date->toMSecsSinceEpoch() : unreadable;
}

template <typename Key, typename Before>
std::vector<std::size_t> stableOrder(const std::vector<Key>& keys, Before before)
{
    // Sorting positions instead of records leaves the input untouched, and the stable sort keeps
    // tied records in their input order.
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(keys[a], keys[b]); });
    return order;
}

struct CommitmentKey {
    bool done;
    qint64 due;
};

} // namespace

std::vector<std::size_t> peopleOrder(const std::vector<CloudPerson>& people, const QLocale& locale)
{
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(people.size());
    for (const CloudPerson& person : people)
        keys.push_back(collator.sortKey(person.displayName()));
    return stableOrder(keys, [](const QCollatorSortKey& a, const QCollatorSortKey& b) {
        return a.compare(b) < 0;
    });
}

std::vector<std::size_t> interactionOrder(const std::vector<CloudInteraction>& interactions)
{
    // One LocalZone serves the whole list, so the zone is read once rather than once per record.
    const LocalZone zone;
    std::vector<qint64> keys;
    keys.reserve(interactions.size());
    for (const CloudInteraction& interaction : interactions)
        keys.push_back(dateKey(interaction.occurredAt, kDistantPast, zone));
    return stableOrder(keys, [](qint64 a, qint64 b) { return a > b; });
}

std::vector<std::size_t> commitmentOrder(const std::vector<CloudCommitment>& commitments)
{
    const LocalZone zone;
    std::vector<CommitmentKey> keys;
    keys.reserve(commitments.size());
    for (const CloudCommitment& commitment : commitments)
        keys.push_back({commitment.status == QLatin1String("done"),
                        dateKey(commitment.dueAt, kDistantFuture, zone)});
    return stableOrder(keys, [](const CommitmentKey& a, const CommitmentKey& b) {
        // Example: an open commitment due next year comes before a done one due yesterday; between
        // two open ones, or two done ones, the earlier due date wins.
        return a.done != b.done ? !a.done : a.due < b.due;
    });
}

} // namespace ringlore
