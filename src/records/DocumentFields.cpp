#include "records/DocumentFields.h"

namespace ringlore {

const PlainValue* fieldValue(const PlainValue::Map& fields, const QString& name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

std::optional<QString> textField(const PlainValue::Map& fields, const QString& name)
{
    const PlainValue* value = fieldValue(fields, name);
    const QString* text = value ? value->asText() : nullptr;
    if (!text || text->isEmpty())
        return std::nullopt;
    return *text;
}

QString textOrEmpty(const PlainValue::Map& fields, const QString& name)
{
    const PlainValue* value = fieldValue(fields, name);
    const QString* text = value ? value->asText() : nullptr;
    return text ? *text : QString();
}

bool boolOrFalse(const PlainValue::Map& fields, const QString& name)
{
    const PlainValue* value = fieldValue(fields, name);
    const bool* flag = value ? value->asBool() : nullptr;
    return flag && *flag;
}

qint64 intOrZero(const PlainValue::Map& fields, const QString& name)
{
    const PlainValue* value = fieldValue(fields, name);
    const qint64* number = value ? value->asInt() : nullptr;
    return number ? *number : 0;
}

} // namespace ringlore
