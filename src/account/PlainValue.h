#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace ringlore {

// A document field's value as the rest of the system sees it: null, boolean, 64-bit
// integer, double, text, list or map. A list entry may be empty (std::nullopt) where an
// element of a listed array decoded to nothing; it keeps its position.
// One more kind, Typed, holds a Firestore typed value as listed (a timestamp, reference,
// bytes or geo point) that is only carried back to the service unchanged. Values read from
// a listing are of this kind only through FirestoreClient::decodeKeepingTypes.
class PlainValue {
public:
    using List = std::vector<std::optional<PlainValue>>;
    using Map = std::map<QString, PlainValue>;
    enum class Kind { Null, Bool, Int, Double, Text, List, Map, Typed };

    PlainValue() = default; // the null marker
    PlainValue(std::nullptr_t) {}
    PlainValue(bool b) : m_value(b) {}
    PlainValue(int i) : m_value(qint64(i)) {}
    PlainValue(qint64 i) : m_value(i) {}
    PlainValue(double d) : m_value(d) {}
    PlainValue(QString s) : m_value(std::move(s)) {}
    PlainValue(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    PlainValue(List l) : m_value(std::move(l)) {}
    PlainValue(Map m) : m_value(std::move(m)) {}
    static PlainValue typed(QJsonObject typedValue);

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // The value when it is of that kind, else nullptr.
    const bool* asBool() const { return std::get_if<bool>(&m_value); }
    const qint64* asInt() const { return std::get_if<qint64>(&m_value); }
    const double* asDouble() const { return std::get_if<double>(&m_value); }
    const QString* asText() const { return std::get_if<QString>(&m_value); }
    const List* asList() const { return std::get_if<List>(&m_value); }
    const Map* asMap() const { return std::get_if<Map>(&m_value); }
    const QJsonObject* asTyped() const { return std::get_if<QJsonObject>(&m_value); }

    // A value as the JSON reader produced it (not a typed value): null, booleans, numbers
    // (integral ones within 64 bits become integers), strings, arrays and objects.
    // An undefined JSON value gives the null marker.
    static PlainValue fromJson(const QJsonValue& json);

    bool operator==(const PlainValue& other) const = default;

private:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    // The order of the alternatives follows Kind.
    std::variant<Null, bool, qint64, double, QString, List, Map, QJsonObject> m_value;
};

} // namespace ringlore
