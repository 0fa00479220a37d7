/*
 * Builds a lookup from person id to display name once, so naming each row of a list is a hash
 * lookup rather than a search through the people.
 */
#include "ui/common/PersonNames.h"

namespace ringlore {

PersonNames::PersonNames(const std::vector<CloudPerson>& people)
{
    m_names.reserve(qsizetype(people.size()));
    for (const CloudPerson& person : people) {
        if (!m_names.contains(person.id))
            m_names.insert(person.id, person.displayName());
    }
}

QString PersonNames::name(const QString& personId) const
{
    if (const auto found = m_names.constFind(personId); found != m_names.cend())
        return *found;
    return personId.isEmpty() ? QStringLiteral("—") : QStringLiteral("Unknown person");
}

} // namespace ringlore
