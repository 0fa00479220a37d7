/*
 * Turns a stored phone or e-mail field into LabeledEntry values. It accepts either a bare text or
 * a map holding "value" and optional labels. Everything else is dropped, not reported.
 */
#include "records/LabeledEntry.h"

#include "records/DocumentFields.h"

namespace ringlore {

std::optional<LabeledEntry> LabeledEntry::fromValue(const PlainValue& value)
{
    if (const QString* text = value.asText()) {
        if (text->isEmpty())
            return std::nullopt;
        return LabeledEntry{*text, std::nullopt};
    }
    const PlainValue::Map* map = value.asMap();
    if (!map)
        return std::nullopt;
    // textField treats an empty "value" like a missing one, so a map such as {value: ""} gives no
    // entry.
    std::optional<QString> entryValue = textField(*map, QStringLiteral("value"));
    if (!entryValue)
        return std::nullopt;
    // An empty "label" counts as missing, so {value: "x", label: "", customLabel: "Work"} gets the
    // label "Work".
    std::optional<QString> label = textField(*map, QStringLiteral("label"));
    if (!label)
        label = textField(*map, QStringLiteral("customLabel"));
    return LabeledEntry{std::move(*entryValue), std::move(label)};
}

QList<LabeledEntry> LabeledEntry::listFromValue(const std::optional<PlainValue>& value)
{
    QList<LabeledEntry> entries;
    const PlainValue::List* list = value ? value->asList() : nullptr;
    if (!list)
        return entries;
    for (const std::optional<PlainValue>& element : *list) {
        // Missing elements and elements fromValue rejects are skipped, so the result can be
        // shorter than the stored array.
        if (!element)
            continue;
        if (std::optional<LabeledEntry> entry = fromValue(*element))
            entries.append(std::move(*entry));
    }
    return entries;
}

} // namespace ringlore
