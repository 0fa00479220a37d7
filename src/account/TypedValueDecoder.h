#pragma once

// The rules by which Firestore's typed JSON values become plain values, written once over any
// JSON value type, so that an answer read through QJsonDocument and a listing page read in
// place decode alike. A JSON value type Json gives:
//   isUndefined, isObject, isArray, isString, isBool, isDouble, and toString, toBool,
//   toDouble, toInteger with QJsonValue's meanings;
//   toJsonValue(): the value as a QJsonValue;
//   member(name): an object's member of that name (its last when the name repeats), an
//     undefined value when there is none or the value is no object;
//   forEachMember(f): f(name, value) for each distinct member name of an object, with its
//     last value;
//   elements(): an array's elements, in order, as Json values.
#include "account/DecimalText.h"
#include "account/PlainValue.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <QSet>
#include <cmath>
#include <optional>
#include <utility>

namespace ringlore {

// Field names repeat from document to document: one shared copy of each keeps a large
// listing's memory down. The table is bounded, as names come from the network.
inline QString sharedFieldName(const QString& name)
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

// One decoding. Timestamp, reference, bytes and geo-point values stay typed
// (PlainValue::typed) when keepTypes is set; otherwise they become text or nothing, and
// lost() counts them.
template <typename Json> class TypedValueDecoder {
public:
    explicit TypedValueDecoder(bool keepTypes = false) : m_keepTypes(keepTypes) {}

    qsizetype lost() const { return m_lost; }

    // Nothing for an undefined value or one that fits no rule; a value that is no object
    // is taken as plain JSON.
    std::optional<PlainValue> decode(const Json& value)
    {
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isObject())
            return PlainValue::fromJson(value.toJsonValue());
        for (const auto& [name, member] : decodeOrder) {
            const Json found = value.member(name);
            if (found.isUndefined())
                continue;
            if (std::optional<PlainValue> decoded = decodeMember(name, member, found))
                return decoded;
        }
        return std::nullopt;
    }

    // The members of a "fields" object; typedComposites, when given, receives the listed
    // value of each array or map member in which a value lost its kind.
    PlainValue::Map decodeMap(const Json& fields, QJsonObject* typedComposites = nullptr)
    {
        PlainValue::Map map;
        fields.forEachMember([&](const QString& name, const Json& value) {
            const qsizetype lostBefore = m_lost;
            std::optional<PlainValue> decoded = decode(value);
            if (!decoded)
                return;
            if (typedComposites && m_lost != lostBefore && (decoded->asList() || decoded->asMap()))
                typedComposites->insert(name, value.toJsonValue());
            map.emplace_hint(map.end(), sharedFieldName(name), std::move(*decoded));
        });
        return map;
    }

private:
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

    static constexpr std::pair<QLatin1StringView, Member> decodeOrder[] = {
        {QLatin1StringView("stringValue"), Member::String},
        {QLatin1StringView("booleanValue"), Member::Boolean},
        {QLatin1StringView("nullValue"), Member::Null},
        {QLatin1StringView("referenceValue"), Member::Reference},
        {QLatin1StringView("timestampValue"), Member::Timestamp},
        {QLatin1StringView("bytesValue"), Member::Bytes},
        {QLatin1StringView("integerValue"), Member::Integer},
        {QLatin1StringView("doubleValue"), Member::Double},
        {QLatin1StringView("arrayValue"), Member::Array},
        {QLatin1StringView("mapValue"), Member::Map},
        {QLatin1StringView("geoPointValue"), Member::GeoPoint},
    };

    static PlainValue typed(QLatin1StringView kind, const Json& value)
    {
        return PlainValue::typed(QJsonObject{{kind, value.toJsonValue()}});
    }

    static std::optional<qint64> integerValue(const Json& v)
    {
        constexpr double twoTo63 = 9223372036854775808.0;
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

    PlainValue::List decodeArray(const Json& arrayValue)
    {
        PlainValue::List list;
        const Json values = arrayValue.member(QLatin1StringView("values"));
        if (!values.isArray())
            return list;
        const auto elements = values.elements();
        for (const Json& element : elements) {
            if (!element.isObject())
                return {}; // not a list of objects
        }
        list.reserve(size_t(elements.size()));
        for (const Json& element : elements)
            list.push_back(decode(element));
        return list;
    }

    // The rule of one member; nothing when its value does not fit the rule.
    std::optional<PlainValue> decodeMember(QLatin1StringView name, Member member, const Json& v)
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
            if (m_keepTypes)
                return typed(name, v);
            ++m_lost;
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
                return decodeArray(v);
            break;
        case Member::Map:
            if (v.isObject())
                return decodeMap(v.member(QLatin1StringView("fields")));
            break;
        case Member::GeoPoint:
            if (!v.isObject())
                break;
            if (m_keepTypes)
                return typed(name, v);
            ++m_lost;
            break;
        }
        return std::nullopt;
    }

    bool m_keepTypes;
    qsizetype m_lost = 0;
};

} // namespace ringlore
