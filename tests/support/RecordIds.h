#pragma once

#include <QStringList>
#include <vector>

namespace ringlore::test {

// The ids of records, in their order.
template <typename Record> QStringList idsOf(const std::vector<Record>& records)
{
    QStringList ids;
    for (const Record& record : records)
        ids << record.id;
    return ids;
}

} // namespace ringlore::test
