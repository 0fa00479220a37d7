/*
 * Builds a CloudInteraction from an interaction document: fromDocument decodes it and hands over
 * to fromFields. fromFields reads each field by name and turns the links array into compact JSON
 * text.
 */
#include "records/CloudInteraction.h"

#include "records/DocumentFields.h"
#include "records/PersonLinks.h"

using namespace Qt::StringLiterals;

namespace ringlore {

namespace {

// Only a "links" value that is a list becomes text; a missing field or one of another type gives
// nothing, so linksJSON stays absent.
std::optional<QString> linksOf(const ListedFields& fields)
{
    const std::optional<PlainValue> links = fields.value("links"_L1);
    const PlainValue::List* list = links ? links->asList() : nullptr;
    if (!list)
        return std::nullopt;
    return linksJSONText(*list);
}

} // namespace

CloudInteraction CloudInteraction::fromDocument(const FirestoreDoc& doc)
{
    return fromFields(doc.id, DecodedFields(doc));
}

CloudInteraction CloudInteraction::fromFields(const QString& id, const ListedFields& f)
{
    CloudInteraction interaction;
    interaction.id = id;
    interaction.personId = textOrEmpty(f, "personId"_L1);
    interaction.summary = textOrEmpty(f, "summary"_L1);
    interaction.sourceNote = textOrEmpty(f, "sourceNote"_L1);
    interaction.occurredAt = textField(f, "occurredAt"_L1);
    interaction.channel = textOrEmpty(f, "channel"_L1);
    interaction.phoneNumber = textOrEmpty(f, "phoneNumber"_L1);
    interaction.deviceContactName = textOrEmpty(f, "deviceContactName"_L1);
    interaction.callDirection = textOrEmpty(f, "callDirection"_L1);
    interaction.isDeleted = boolOrFalse(f, "isDeleted"_L1);
    interaction.createdAt = textField(f, "createdAt"_L1);
    interaction.noteSchema = intOrZero(f, "noteSchema"_L1);
    // Read with value, unlike the typed copy that CloudLists keeps through rewritable for writing
    // back.
    interaction.linksJSON = linksOf(f);
    return interaction;
}

} // namespace ringlore
