#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <ostream>

// Readable failure messages for Qt values: a text in quotes, JSON as compact JSON. In the
// global namespace, beside the Qt types, so that lookup finds them from any test.
inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << '"' << s.toStdString() << '"';
}
// GoogleTest would print a QString as a list of characters: PrintTo comes first.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s;
}
inline void PrintTo(const QJsonValue& v, std::ostream* os)
{
    *os << QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonObject& o, std::ostream* os)
{
    PrintTo(QJsonValue(o), os);
}
