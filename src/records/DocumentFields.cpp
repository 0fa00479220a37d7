/*
 * Helpers that read one field from a listed document or from a map value. Each returns a fallback
 * (none, empty, false, 0 or nullptr) when the field is missing or holds another kind of value. The
 * text readers share nonEmptyText, so an empty stored text counts as missing there too.
 */
#include "records/DocumentFields.h"

namespace ringlore {

namespace {

// A null pointer, a value that is not text, and an empty text all give std::nullopt, so callers
// cannot tell these cases apart.
std::optional<QString> nonEmptyText(const PlainValue* value)
{
    const QString* text = value ? value->asText() : nullptr;
    if (!text || text->isEmpty())
        return std::nullopt;
    return *text;
}

} // namespace

const PlainValue* fieldValue(const PlainValue::Map& fields, const QString& name)
{
    const auto it = fields.find(name);
    // The pointer points into the map, so it is only good while that map is alive and that entry
    // is not erased.
    return it == fields.end() ? nullptr : &it->second;
}

std::optional<QString> textField(const ListedFields& fields, QLatin1StringView name)
{
    // value() gives a copy that lives until the function returns, so the pointer passed on stays
    // valid for the whole call.
    const std::optional<PlainValue> value = fields.value(name);
    return nonEmptyText(value ? &*value : nullptr);
}

std::optional<QString> textField(const PlainValue::Map& fields, const QString& name)
{
    return nonEmptyText(fieldValue(fields, name));
}

QString textOrEmpty(const ListedFields& fields, QLatin1StringView name)
{
    // Unlike textField, an empty stored text comes back as it is, and so does a missing field:
    // both give an empty QString.
    const std::optional<PlainValue> value = fields.value(name);
    const QString* text = value ? value->asText() : nullptr;
    return text ? *text : QString();
}

bool boolOrFalse(const ListedFields& fields, QLatin1StringView name)
{
    const std::optional<PlainValue> value = fields.value(name);
    const bool* flag = value ? value->asBool() : nullptr;
    return flag && *flag;
}

qint64 intOrZero(const ListedFields& fields, QLatin1StringView name)
{
    const std::optional<PlainValue> value = fields.value(name);
    const qint64* number = value ? value->asInt() : nullptr;
    return number ? *number : 0;
}

} // namespace ringlore
