// The conversion between plain values and Firestore's typed JSON values.
#include "account/FirestoreClient.h"
#include "account/TypedValueDecoder.h"

#include <QJsonArray>
#include <utility>
#include <vector>

namespace ringlore {

namespace {

// Wraps a value under its Firestore type key: typed("integerValue", "42") gives {"integerValue":
// "42"}.
QJsonObject typed(QLatin1String kind, QJsonValue value)
{
    return QJsonObject{{kind, std::move(value)}};
}

// A QJsonValue as TypedValueDecoder reads JSON values.
class QtJsonValue {
public:
    QtJsonValue(QJsonValue value) : m_value(std::move(value)) {}

    bool isUndefined() const { return m_value.isUndefined(); }
    bool isObject() const { return m_value.isObject(); }
    bool isArray() const { return m_value.isArray(); }
    bool isString() const { return m_value.isString(); }
    bool isBool() const { return m_value.isBool(); }
    bool isDouble() const { return m_value.isDouble(); }
    QString toString() const { return m_value.toString(); }
    bool toBool() const { return m_value.toBool(); }
    double toDouble() const { return m_value.toDouble(); }
    qint64 toInteger() const { return m_value.toInteger(); }
    const QJsonValue& toJsonValue() const { return m_value; }

    // A missing member, or a value that is not an object, gives an undefined value, because
    // toObject() of a non-object is empty.
    QtJsonValue member(QLatin1StringView name) const { return m_value.toObject().value(name); }

    template <typename F> void forEachMember(F f) const
    {
        const QJsonObject object = m_value.toObject();
        // Members come in QJsonObject's order, which is sorted by key.
        for (auto it = object.begin(); it != object.end(); ++it)
            f(it.key(), QtJsonValue(it.value()));
    }

    std::vector<QtJsonValue> elements() const
    {
        const QJsonArray array = m_value.toArray();
        // A value that is not an array gives an empty vector.
        return std::vector<QtJsonValue>(array.begin(), array.end());
    }

private:
    QJsonValue m_value;
};

using Decoder = TypedValueDecoder<QtJsonValue>;

} // namespace

QJsonObject FirestoreClient::encodeValue(const std::optional<PlainValue>& value)
{
    // No value and an explicit null both encode as nullValue.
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
        // Integers go out as decimal text, the way Firestore's JSON carries 64-bit integers: 42
        // becomes {"integerValue": "42"}.
        return typed(QLatin1String("integerValue"), QString::number(*value->asInt()));
    case PlainValue::Kind::Double:
        return typed(QLatin1String("doubleValue"), *value->asDouble());
    case PlainValue::Kind::List: {
        QJsonArray values;
        // Each entry is encoded recursively, and an empty entry becomes nullValue, so [1, none]
        // becomes values [{"integerValue": "1"}, {"nullValue": null}].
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
        // A typed value is already the service's JSON object and goes out as it is, which is what
        // lets decodeKeepingTypes results be written back unchanged.
        return *value->asTyped();
    }
    // Reached only for a kind outside the enumerators.
    return typed(QLatin1String("nullValue"), QJsonValue::Null);
}

std::optional<PlainValue> FirestoreClient::decodeValue(const QJsonValue& value)
{
    return Decoder().decode(value);
}

std::optional<PlainValue> FirestoreClient::decodeKeepingTypes(const QJsonValue& value)
{
    // The true argument switches the decoder to keep types; decodeValue uses the default.
    return Decoder(true).decode(value);
}

PlainValue::Map FirestoreClient::decodeFields(const QJsonObject& fields)
{
    return Decoder().decodeMap(QJsonValue(fields));
}

PlainValue::Map FirestoreClient::decodeFields(const QJsonObject& fields,
                                              QJsonObject& typedComposites)
{
    // The pointer lets the decoder add the listed value of each typed composite field to
    // typedComposites while it decodes.
    return Decoder().decodeMap(QJsonValue(fields), &typedComposites);
}

} // namespace ringlore
