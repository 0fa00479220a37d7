// The conversion between plain values and Firestore's typed JSON values.
#include "account/DecimalText.h"
#include "account/FirestoreClient.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>
#include <utility>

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

// One decoding. Timestamp, reference, bytes and geo-point values stay typed
// (PlainValue::typed) when keepTypes is set; otherwise they become text or nothing, and
// `lost` counts them.
struct Decoding {
    bool keepTypes = false;
    qsizetype lost = 0;
};

std::optional<PlainValue> decode(const QJsonValue& value, Decoding& decoding);
PlainValue::Map decodeMap(const QJsonObject& fields, Decoding& decoding,
                          QJsonObject* typedComposites = nullptr);

PlainValue::List decodeArray(const QJsonValue& arrayValue, Decoding& decoding)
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
        list.push_back(decode(element, decoding));
    return list;
}

// The typed-value members, in the order their rules are tried.
enum class Member {
    String,
    Boolean,
    Null,
    Reference,
    Timestamp,
    Bytes,
    Integer,
    Double,
    Array,
    Map,
    GeoPoint,
};

constexpr std::pair<QLatin1String, Member> decodeOrder[] = {
    {QLatin1String("stringValue"), Member::String},
    {QLatin1String("booleanValue"), Member::Boolean},
    {QLatin1String("nullValue"), Member::Null},
    {QLatin1String("referenceValue"), Member::Reference},
    {QLatin1String("timestampValue"), Member::Timestamp},
    {QLatin1String("bytesValue"), Member::Bytes},
    {QLatin1String("integerValue"), Member::Integer},
    {QLatin1String("doubleValue"), Member::Double},
    {QLatin1String("arrayValue"), Member::Array},
    {QLatin1String("mapValue"), Member::Map},
    {QLatin1String("geoPointValue"), Member::GeoPoint},
};

// The rule of one member; nothing when its value does not fit the rule.
std::optional<PlainValue> decodeMember(QLatin1String name, Member member, const QJsonValue& v,
                                       Decoding& decoding)
{
    switch (member) {
    case Member::String:
        if (v.isString())
            return v.toString();
        break;
    case Member::Reference:
    case Member::Timestamp:
    case Member::Bytes:
        if (!v.isString())
            break;
        if (decoding.keepTypes)
            return PlainValue::typed(typed(name, v));
        ++decoding.lost;
        return v.toString();
    case Member::Boolean:
        if (v.isBool())
            return v.toBool();
        break;
    case Member::Null:
        return PlainValue();
    case Member::Integer:
        if (const std::optional<qint64> n = integerValue(v))
            return *n;
        break;
    case Member::Double:
        if (v.isDouble())
            return v.toDouble();
        break;
    case Member::Array:
        if (v.isObject())
            return decodeArray(v, decoding);
        break;
    case Member::Map:
        if (v.isObject())
            return decodeMap(v.toObject().value(QLatin1String("fields")).toObject(), decoding);
        break;
    case Member::GeoPoint:
        if (!v.isObject())
            break;
        if (decoding.keepTypes)
            return PlainValue::typed(typed(name, v));
        ++decoding.lost;
        break;
    }
    return std::nullopt;
}

// Field names repeat from document to document: one shared copy of each keeps a large
// listing's memory down. The table is bounded, as names come from the network.
QString sharedFieldName(const QString& name)
{
    constexpr qsizetype maxNames = 4096;
    thread_local QSet<QString> names;
    const auto known = names.constFind(name);
    if (known != names.cend())
        return *known;
    if (names.size() < maxNames)
        names.insert(name);
    return name;
}

std::optional<PlainValue> decode(const QJsonValue& value, Decoding& decoding)
{
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        return PlainValue::fromJson(value);
    const QJsonObject object = value.toObject();
    for (const auto& [name, member] : decodeOrder) {
        const auto it = object.constFind(name);
        if (it == object.constEnd())
            continue;
        if (std::optional<PlainValue> decoded = decodeMember(name, member, it.value(), decoding))
            return decoded;
    }
    return std::nullopt;
}

// typedComposites, when given, receives the listed value of each array or map member in
// which a value lost its kind.
PlainValue::Map decodeMap(const QJsonObject& fields, Decoding& decoding,
                          QJsonObject* typedComposites)
{
    PlainValue::Map map;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const qsizetype lostBefore = decoding.lost;
        std::optional<PlainValue> decoded = decode(it.value(), decoding);
        if (!decoded)
            continue;
        if (typedComposites && decoding.lost != lostBefore &&
            (decoded->asList() || decoded->asMap()))
            typedComposites->insert(it.key(), it.value());
        map.emplace_hint(map.end(), sharedFieldName(it.key()), std::move(*decoded));
    }
    return map;
}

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
    case PlainValue::Kind::Typed:
        return *value->asTyped();
    }
    return typed(QLatin1String("nullValue"), QJsonValue::Null);
}

std::optional<PlainValue> FirestoreClient::decodeValue(const QJsonValue& value)
{
    Decoding plain;
    return decode(value, plain);
}

std::optional<PlainValue> FirestoreClient::decodeKeepingTypes(const QJsonValue& value)
{
    Decoding keeping{.keepTypes = true};
    return decode(value, keeping);
}

PlainValue::Map FirestoreClient::decodeFields(const QJsonObject& fields)
{
    Decoding plain;
    return decodeMap(fields, plain);
}

PlainValue::Map FirestoreClient::decodeFields(const QJsonObject& fields,
                                              QJsonObject& typedComposites)
{
    Decoding plain;
    return decodeMap(fields, plain, &typedComposites);
}

} // namespace ringlore
