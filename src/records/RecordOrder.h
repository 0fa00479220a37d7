#pragma once

#include "records/CloudCommitment.h"
#include "records/CloudInteraction.h"
#include "records/CloudPerson.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace ringlore {

// The display orders of the store's lists, as the positions of the records in sorted order.
// Each sort is stable, so records that tie keep listing order; each record's key is computed
// once, not per comparison.

// By display name under the user's locale, letter case ignored.
std::vector<std::size_t> peopleOrder(const std::vector<CloudPerson>& people);
// Newest occurredAt first; a missing or unreadable date counts as the distant past.
std::vector<std::size_t> interactionOrder(const std::vector<CloudInteraction>& interactions);
// Open (status not exactly "done") before done, then earliest dueAt first; a missing or
// unreadable due date counts as the distant future.
std::vector<std::size_t> commitmentOrder(const std::vector<CloudCommitment>& commitments);

// Listed documents as the store publishes them: deleted records dropped, the rest in
// display order.
std::vector<CloudPerson> publishedPeople(const std::vector<FirestoreDoc>& docs);
std::vector<CloudCommitment> publishedCommitments(const std::vector<FirestoreDoc>& docs);
struct PublishedInteractions {
    std::vector<CloudInteraction> interactions;
    // Each one's "links" field as listed, when it is an array, with timestamp, reference,
    // bytes and geo-point values kept typed for writing back; index for index.
    std::vector<std::optional<PlainValue::List>> links;
};
PublishedInteractions publishedInteractions(const std::vector<FirestoreDoc>& docs);

template <typename T>
std::vector<T> inOrder(std::vector<T> items, const std::vector<std::size_t>& order)
{
    std::vector<T> sorted;
    sorted.reserve(order.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(items[index]));
    return sorted;
}

} // namespace ringlore
