#include "records/CloudInteraction.h"

#include "records/DocumentFields.h"
#include "records/PersonLinks.h"

namespace ringlore {

namespace {

std::optional<QString> linksOf(const PlainValue::Map& fields)
{
    const PlainValue* links = fieldValue(fields, QStringLiteral("links"));
    const PlainValue::List* list = links ? links->asList() : nullptr;
    if (!list)
        return std::nullopt;
    return linksJSONText(*list);
}

} // namespace

CloudInteraction CloudInteraction::fromDocument(const FirestoreDoc& doc)
{
    const PlainValue::Map& f = doc.fields;
    CloudInteraction interaction;
    interaction.id = doc.id;
    interaction.personId = textOrEmpty(f, QStringLiteral("personId"));
    interaction.summary = textOrEmpty(f, QStringLiteral("summary"));
    interaction.sourceNote = textOrEmpty(f, QStringLiteral("sourceNote"));
    interaction.occurredAt = textField(f, QStringLiteral("occurredAt"));
    interaction.channel = textOrEmpty(f, QStringLiteral("channel"));
    interaction.phoneNumber = textOrEmpty(f, QStringLiteral("phoneNumber"));
    interaction.deviceContactName = textOrEmpty(f, QStringLiteral("deviceContactName"));
    interaction.callDirection = textOrEmpty(f, QStringLiteral("callDirection"));
    interaction.isDeleted = boolOrFalse(f, QStringLiteral("isDeleted"));
    interaction.createdAt = textField(f, QStringLiteral("createdAt"));
    interaction.noteSchema = intOrZero(f, QStringLiteral("noteSchema"));
    interaction.linksJSON = linksOf(f);
    return interaction;
}

} // namespace ringlore
