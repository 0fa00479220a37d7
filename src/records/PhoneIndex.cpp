#include "records/PhoneIndex.h"

#include "records/PhoneKey.h"

namespace ringlore {

PhoneIndex personIndexByPhone(const std::vector<CloudPerson>& people)
{
    PhoneIndex index;
    for (const CloudPerson& person : people) {
        for (const LabeledEntry& phone : person.phones) {
            const QString key = phoneKey(phone.value);
            if (isIndexableKey(key) && !index.contains(key))
                index.insert(key, person);
        }
    }
    return index;
}

} // namespace ringlore
