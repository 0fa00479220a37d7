/*
 * Builds a map from phone key to the person who has that number, either for every key or only for
 * the keys the caller asks about.
 */
#include "records/PhoneIndex.h"

#include "records/PhoneKey.h"

namespace ringlore {

namespace {

template <typename Wanted> PhoneIndex indexOf(const std::vector<CloudPerson>& people, Wanted wanted)
{
    PhoneIndex index;
    for (const CloudPerson& person : people) {
        for (const LabeledEntry& phone : person.phones) {
            const QString key = phoneKey(phone.value);
            // The contains check keeps the first person found for a shared key; a later insert
            // would overwrite it.
            if (isIndexableKey(key) && wanted(key) && !index.contains(key))
                index.insert(key, person);
        }
    }
    return index;
}

} // namespace

PhoneIndex personIndexByPhone(const std::vector<CloudPerson>& people)
{
    return indexOf(people, [](const QString&) { return true; });
}

PhoneIndex personIndexByPhone(const std::vector<CloudPerson>& people, const QSet<QString>& keys)
{
    return indexOf(people, [&keys](const QString& key) { return keys.contains(key); });
}

} // namespace ringlore
