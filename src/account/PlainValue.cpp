/*
 * Builds PlainValue instances. typed wraps a Firestore typed value as it is given, and fromJson
 * maps each JSON kind onto the matching alternative, recursing through arrays and objects.
 */
#include "account/PlainValue.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ringlore {

PlainValue PlainValue::typed(QJsonObject typedValue)
{
    PlainValue value;
    value.m_value = std::move(typedValue);
    return value;
}

PlainValue PlainValue::fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        const double d = json.toDouble();
        // Example: 3.0 gives the integer 3, 2.5 gives 0 with a nonzero d and so stays a double,
        // 0.0 gives the integer 0, and 1e30 is beyond 64 bits and stays a double.
        const qint64 i = json.toInteger();
        // toInteger gives 0 for anything that is not a whole number within 64 bits.
        if (i != 0 || d == 0)
            return i;
        return d;
    }
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        List list;
        const QJsonArray array = json.toArray();
        list.reserve(size_t(array.size()));
        for (const QJsonValue& element : array)
            list.emplace_back(fromJson(element));
        return list;
    }
    case QJsonValue::Object: {
        Map map;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            map.emplace(it.key(), fromJson(it.value()));
        return map;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace ringlore
