#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

namespace ringlore::JsonText {

// Record objects come from the phone app and are rewritten here member by member, so that
// what this program does not change stays exactly as written: numbers beyond 64 bits, "1.0"
// and escapes included, which a parse and a new write would alter.

// One member of a JSON object as it stands in the text.
struct Member {
    QString name;     // decoded
    QString nameText; // the name's string literal as written
    QString value;    // the value's text, compact (white space outside strings dropped)
};

// The members of the JSON object that the text holds, in order and with repeated names;
// nothing when the text is not one valid JSON object.
std::optional<std::vector<Member>> objectMembers(const QString& text);

// Gives the member of that name the value text where its last occurrence stands (earlier
// ones go), or appends it.
void set(std::vector<Member>& members, const QString& name, const QString& value);
// The compact object text of the members.
QString objectText(const std::vector<Member>& members);

// The text as one JSON string literal, quotation marks included, escaped as the JSON writer
// escapes it and with a backslash before every forward slash.
QString quote(const QString& text);

// Pretty JSON exactly as QJsonDocument::Indented writes it, built piece by piece: the vault
// file holds texts too large to pass through a QJsonObject twice on every save.
class PrettyObject {
public:
    // Opens an object whose closing bracket stands at that depth of indentation.
    PrettyObject(QByteArray& out, int depth);
    // Writes the next member's name; its value follows, at valueDepth().
    void member(const QString& name);
    int valueDepth() const { return m_depth + 1; }
    void close();

private:
    QByteArray& m_out;
    int m_depth;
    QByteArray m_lead; // what comes before a member's name: a comma, a line break, indentation
    int m_members = 0;
};

// A string as the JSON writer escapes it (slashes stay as they are).
void appendString(QByteArray& out, const QString& text);
// Any value as the writer writes it at that depth.
void appendValue(QByteArray& out, const QJsonValue& value, int depth);

} // namespace ringlore::JsonText
