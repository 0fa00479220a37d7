#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

namespace ringlore::JsonParser {

// A strict RFC 8259 reader of UTF-8 JSON text: one value with white space around it, valid
// UTF-8, no control characters inside strings, numbers in JSON's own grammar (an integer that
// fits 64 bits stays an integer, others become doubles; one beyond the double range is
// refused), at most 1024 levels of nesting. A repeated member name keeps its last value.
//
// The vault's records hold large Base64 texts with escaped slashes, which QJsonDocument reads
// one character at a time; this reader copies the runs between escapes.

// The value of the text; nothing when it is not valid JSON.
std::optional<QJsonValue> parse(QByteArrayView utf8);
// Whether the text is valid JSON, without building its value.
bool isValid(QByteArrayView utf8);

// One member of an object as it stands in the text.
struct RawMember {
    QString name;
    QByteArrayView value; // the value's text, a view into the text read
};

// The members of the JSON object that the text holds, in order and with repeated names, each
// value left as text to read on demand; nothing when the text is not one valid JSON object.
std::optional<std::vector<RawMember>> objectMembers(QByteArrayView utf8);
// The members of a member's value when it is an object; its text was checked with the text
// it came from.
std::optional<std::vector<RawMember>> objectMembers(const RawMember& member);
// The text of a member value that is a JSON string; nothing for any other value.
std::optional<QString> stringValue(QByteArrayView valueText);

} // namespace ringlore::JsonParser
