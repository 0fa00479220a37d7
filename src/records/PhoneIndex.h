#pragma once

#include "records/CloudPerson.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

namespace ringlore {

// Phone key to person; only keys of at least seven characters.
using PhoneIndex = QHash<QString, CloudPerson>;

// Indexes every phone of every person in list order; the first person keeps a key that
// several share. Does not look at isDeleted: filtering is the caller's.
PhoneIndex personIndexByPhone(const std::vector<CloudPerson>& people);
// The same index with only the given keys: what they find in the whole index, at a fraction
// of its cost when they are few.
PhoneIndex personIndexByPhone(const std::vector<CloudPerson>& people, const QSet<QString>& keys);

} // namespace ringlore
