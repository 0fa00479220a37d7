#pragma once

#include "account/PlainValue.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ringlore {

// The person links of a note ("links" of an interaction): one map per person, with
// "personId" (text), "roles" (texts) and "removedAt" (absent or null while active).
// Other keys are carried along unchanged. Values kept in their typed form (as listed, to be
// written back) are read as the text they decode to.
using PersonLink = PlainValue::Map;

// The linked person's id; none when the link was removed or has no non-empty personId.
std::optional<QString> linkPersonId(const PersonLink& link);

// The ids of the active links, in order; duplicates stay.
QStringList linkedPersonIds(const std::vector<PersonLink>& links);

// The links with personId's first link moved to the front and made active again, or a new
// {"personId", "roles": ["participant"]} link in front when there is none.
std::vector<PersonLink> primaryLinks(std::vector<PersonLink> links, const QString& personId);

// A "links" array as compact JSON text; none when it holds a number JSON cannot carry.
std::optional<QString> linksJSONText(const PlainValue::List& links);

} // namespace ringlore
