#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <initializer_list>

namespace ringlore::test {

// Firestore typed values for seeding documents.
inline QJsonObject text(const QString& v)
{
    return {{"stringValue", v}};
}
inline QJsonObject boolean(bool v)
{
    return {{"booleanValue", v}};
}
inline QJsonObject integer(qint64 v)
{
    return {{"integerValue", QString::number(v)}};
}
inline QJsonObject real(double v)
{
    return {{"doubleValue", v}};
}
inline QJsonObject null()
{
    return {{"nullValue", QJsonValue::Null}};
}
inline QJsonObject timestamp(const QString& v)
{
    return {{"timestampValue", v}};
}
inline QJsonObject array(const QJsonArray& values)
{
    return {{"arrayValue", QJsonObject{{"values", values}}}};
}
inline QJsonObject array(std::initializer_list<QJsonObject> values)
{
    QJsonArray a;
    for (const QJsonObject& v : values)
        a.append(v);
    return array(a);
}
inline QJsonObject map(const QJsonObject& fields)
{
    return {{"mapValue", QJsonObject{{"fields", fields}}}};
}

// One entry of an interaction's "links": a person the interaction involves, as the phone app
// writes it, with any further fields.
inline QJsonObject personLink(const QString& personId, const QJsonObject& extra = {})
{
    QJsonObject fields = extra;
    fields.insert("personId", text(personId));
    fields.insert("roles", array({text("participant")}));
    return map(fields);
}

} // namespace ringlore::test
