// The conversion between plain values and Firestore's typed JSON values.
#include "account/DecimalText.h"
#include "account/FirestoreClient.h"

#include <QJsonArray>
#include <cmath>

namespace ringlore {

namespace {

constexpr double twoTo63 = 9223372036854775808.0;

QJsonObject typed(QLatin1String kind, QJsonValue value)
{
    return QJsonObject{{kind, std::move(value)}};
}

std::optional<qint64> integerValue(const QJsonValue& v)
{
    if (v.isString())
        return parseDecimalInteger(v.toString());
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    const qint64 exact = v.toInteger();
    if (exact != 0 || d == 0)
        return exact; // held as a whole 64-bit number: no rounding through double
    if (!std::isfinite(d) || d < -twoTo63 || d >= twoTo63)
        return std::nullopt;
    return qint64(d); // truncates toward zero
}

PlainValue::List decodeArray(const QJsonValue& arrayValue)
{
    PlainValue::List list;
    const QJsonValue values = arrayValue.toObject().value(QLatin1String("values"));
    if (!values.isArray())
        return list;
    const QJsonArray array = values.toArray();
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return {}; // not a list of objects
    }
    list.reserve(size_t(array.size()));
    for (const QJsonValue& element : array)
        list.push_back(FirestoreClient::decodeValue(element));
    return list;
}

// One rule of the decode order, applied to the member named kind.
std::optional<PlainValue> decodeMember(const QString& kind, const QJsonValue& v)
{
    if (kind == u"stringValue" || kind == u"referenceValue" || kind == u"timestampValue" ||
        kind == u"bytesValue") {
        if (v.isString())
            return v.toString();
    } else if (kind == u"booleanValue") {
        if (v.isBool())
            return v.toBool();
    } else if (kind == u"nullValue") {
        return PlainValue();
    } else if (kind == u"integerValue") {
        if (const std::optional<qint64> n = integerValue(v))
            return *n;
    } else if (kind == u"doubleValue") {
        if (v.isDouble())
            return v.toDouble();
    } else if (kind == u"arrayValue") {
        if (v.isObject())
            return decodeArray(v);
    } else if (kind == u"mapValue") {
        if (v.isObject())
            return FirestoreClient::decodeFields(
                v.toObject().value(QLatin1String("fields")).toObject());
    }
    return std::nullopt;
}

// The members in the order their rules are tried.
constexpr QLatin1String decodeOrder[] = {
    QLatin1String("stringValue"),    QLatin1String("booleanValue"),   QLatin1String("nullValue"),
    QLatin1String("referenceValue"), QLatin1String("timestampValue"), QLatin1String("bytesValue"),
    QLatin1String("integerValue"),   QLatin1String("doubleValue"),    QLatin1String("arrayValue"),
    QLatin1String("mapValue"),
};

} // namespace

QJsonObject FirestoreClient::encodeValue(const std::optional<PlainValue>& value)
{
    if (!value)
        return typed(QLatin1String("nullValue"), QJsonValue::Null);
    switch (value->kind()) {
    case PlainValue::Kind::Null:
        return typed(QLatin1String("nullValue"), QJsonValue::Null);
    case PlainValue::Kind::Text:
        return typed(QLatin1String("stringValue"), *value->asText());
    case PlainValue::Kind::Bool:
        return typed(QLatin1String("booleanValue"), *value->asBool());
    case PlainValue::Kind::Int:
        return typed(QLatin1String("integerValue"), QString::number(*value->asInt()));
    case PlainValue::Kind::Double:
        return typed(QLatin1String("doubleValue"), *value->asDouble());
    case PlainValue::Kind::List: {
        QJsonArray values;
        for (const std::optional<PlainValue>& entry : *value->asList())
            values.append(encodeValue(entry));
        return typed(QLatin1String("arrayValue"), QJsonObject{{QLatin1String("values"), values}});
    }
    case PlainValue::Kind::Map: {
        QJsonObject fields;
        for (const auto& [key, entry] : *value->asMap())
            fields.insert(key, encodeValue(entry));
        return typed(QLatin1String("mapValue"), QJsonObject{{QLatin1String("fields"), fields}});
    }
    }
    return typed(QLatin1String("nullValue"), QJsonValue::Null);
}

std::optional<PlainValue> FirestoreClient::decodeValue(const QJsonValue& value)
{
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        return PlainValue::fromJson(value);
    const QJsonObject object = value.toObject();
    // A typed value normally has one member: only its own rule can apply.
    if (object.size() == 1)
        return decodeMember(object.constBegin().key(), object.constBegin().value());
    for (const QLatin1String kind : decodeOrder) {
        const auto it = object.constFind(kind);
        if (it == object.constEnd())
            continue;
        if (std::optional<PlainValue> decoded = decodeMember(QString(kind), it.value()))
            return decoded;
    }
    return std::nullopt;
}

PlainValue::Map FirestoreClient::decodeFields(const QJsonObject& fields)
{
    PlainValue::Map map;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (std::optional<PlainValue> decoded = decodeValue(it.value()))
            map.emplace_hint(map.end(), it.key(), std::move(*decoded));
    }
    return map;
}

} // namespace ringlore
