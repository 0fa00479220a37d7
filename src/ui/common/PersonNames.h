#pragma once

#include "records/CloudPerson.h"

#include <QHash>
#include <QString>
#include <vector>

namespace ringlore {

// CloudStore::personName over an index made once, for panes that name every row of a list.
class PersonNames {
public:
    explicit PersonNames(const std::vector<CloudPerson>& people);

    // The person's display name; "—" for an empty id, "Unknown person" for an unknown one.
    QString name(const QString& personId) const;

private:
    QHash<QString, QString> m_names; // the first person of a repeated id wins
};

} // namespace ringlore
