#pragma once

#include "records/CloudCommitment.h"
#include "records/CloudInteraction.h"
#include "records/CloudPerson.h"

#include <QLocale>
#include <cstddef>
#include <vector>

namespace ringlore {

// The display orders of the store's lists, as the positions of the records in sorted order.
// Each sort is stable, so records that tie keep listing order; each record's key is computed
// once, not per comparison.

// By display name under the locale, letter case ignored.
std::vector<std::size_t> peopleOrder(const std::vector<CloudPerson>& people, const QLocale& locale);
// Newest occurredAt first; a missing or unreadable date counts as the distant past.
std::vector<std::size_t> interactionOrder(const std::vector<CloudInteraction>& interactions);
// Open (status not exactly "done") before done, then earliest dueAt first; a missing or
// unreadable due date counts as the distant future.
std::vector<std::size_t> commitmentOrder(const std::vector<CloudCommitment>& commitments);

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
