/*
 * Answers field lookups on a document already decoded whole, by turning the ASCII name into a
 * QString and reading FirestoreDoc's fields map or its rewritableField.
 */
#include "account/ListedFields.h"

namespace ringlore {

std::optional<PlainValue> DecodedFields::value(QLatin1StringView name) const
{
    const auto field = m_doc.fields.find(QString(name));
    if (field == m_doc.fields.end())
        return std::nullopt;
    return field->second;
}

std::optional<PlainValue> DecodedFields::rewritable(QLatin1StringView name) const
{
    return m_doc.rewritableField(QString(name));
}

} // namespace ringlore
