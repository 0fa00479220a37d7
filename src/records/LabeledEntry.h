#pragma once

#include "account/PlainValue.h"

#include <QList>
#include <QString>
#include <optional>

namespace ringlore {

// One phone number or e-mail address of a person.
struct LabeledEntry {
    QString value;                // never empty when read from a document
    std::optional<QString> label; // the stored label, else the stored custom label

    // A non-empty text, or a map with a non-empty text "value"; anything else gives none.
    static std::optional<LabeledEntry> fromValue(const PlainValue& value);
    // Every usable element of an array, in order; empty when absent or no array.
    static QList<LabeledEntry> listFromValue(const std::optional<PlainValue>& value);

    bool operator==(const LabeledEntry&) const = default;
};

} // namespace ringlore
