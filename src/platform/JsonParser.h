#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace ringlore::JsonParser {

// A strict RFC 8259 reader of UTF-8 JSON text: one value with white space around it, valid
// UTF-8, no control characters inside strings, numbers in JSON's own grammar (an integer that
// fits 64 bits stays an integer, others become doubles; one beyond the double range is
// refused), at most 1024 levels of nesting. A repeated member name keeps its last value.
//
// Why not QJsonDocument: bench/VaultJsonBench, 2026-12-17, Debian 12, gcc 12 Release, medians
// of 5 repetitions in one run, times against QJsonDocument doing the same:
//   - the unlock reads a vault file of 2,000 records into views of its bytes, which
//     QJsonDocument cannot give: 10.3x faster (1.1 ms against 11.3 ms);
//   - the record readers read those 2,000 records into items 2.9x faster;
//   - long Base64 strings are copied in runs between escapes, where QJsonDocument goes one
//     character at a time: an audio record of 1 MB reads 11.3x faster and a backup envelope of
//     7 MB parses 8.1x faster (a payload of small records, 1.06x).
// It is also strict where QJsonDocument is not, which takes ".5", "5.", control characters and
// unknown escapes in strings, and a byte order mark (JsonParserTest.RefusesWhatIsNotStrictJson).

// The value of the text; nothing when it is not valid JSON.
std::optional<QJsonValue> parse(QByteArrayView utf8);

// One member of an object as it stands in the text.
struct RawMember {
    QString name;
    QByteArrayView value; // the value's text, a view into the text read
};

// One member of an object as it stands in the text: its name between the quotation marks and
// its value, both as written (views into the text read).
struct MemberText {
    QByteArrayView name;
    QByteArrayView value;
};

// The members of the JSON object that the text holds, in order and with repeated names, each
// value left as text to read on demand; nothing when the text is not one valid JSON object.
std::optional<std::vector<RawMember>> objectMembers(QByteArrayView utf8);
// The same as they are written, into `members` (cleared first, so that one vector serves many
// texts); false when the text is not one valid JSON object.
bool memberTexts(QByteArrayView utf8, std::vector<MemberText>& members);
// The elements of the JSON array that the text holds, as they are written (views into the
// text), into `elements` (cleared first); false when the text is not one valid JSON array.
bool elementTexts(QByteArrayView utf8, std::vector<QByteArrayView>& elements);
// The members of an object, or the elements of an array, whose text is a value of a text
// already checked (one of `memberTexts` or `elementTexts`, or found in one), as they are
// written, into the vector (cleared first); the text is not checked again.
void checkedMemberTexts(QByteArrayView objectText, std::vector<MemberText>& members);
void checkedElementTexts(QByteArrayView arrayText, std::vector<QByteArrayView>& elements);
// The value of the last member of that name of the object whose text is a value of a text
// already checked, as it is written; nothing when the object has no such member.
std::optional<QByteArrayView> checkedMemberValue(QByteArrayView objectText, QLatin1StringView name);
// A value as written in a text already checked, without the white space outside its strings.
QByteArray compact(QByteArrayView valueText);
// The same handed to `put` stretch by stretch, the runs between that white space (one for a
// value written compact), so that a large value is copied once, to where it goes.
void compactStretches(QByteArrayView valueText, const std::function<void(QByteArrayView)>& put);
// The name of a member as written in a text already read, decoded.
QString memberName(QByteArrayView nameText);
// Whether the name as written is that name.
bool nameIs(QByteArrayView nameText, QLatin1StringView name);
// The members of a member's value when it is an object; its text was checked with the text
// it came from.
std::optional<std::vector<RawMember>> objectMembers(const RawMember& member);
// The same, each with the members of its own value when that is an object too (nothing
// otherwise), read in one walk.
struct NestedMember {
    RawMember member;
    std::optional<std::vector<RawMember>> members;
};
std::optional<std::vector<NestedMember>> nestedMembers(const RawMember& member);
// The text with each U+FEFF written as an escape, but for one that starts it, for
// QJsonDocument to read as this reader does: it decodes each string's UTF-8 as Qt decodes a
// text, taking a U+FEFF that starts the string for a byte order mark and dropping it; escaped,
// the character stays. One that starts the text is its byte order mark, which QJsonDocument
// takes.
QByteArray withU_FEFFEscaped(const QByteArray& text);
// The text of a member value that is a JSON string; nothing for any other value.
std::optional<QString> stringValue(QByteArrayView valueText);
// The same as UTF-8 bytes, for long values of plain text (Base64) that are kept as bytes; the
// value must come from a text already checked (objectMembers, memberTexts).
std::optional<QByteArray> utf8StringValue(QByteArrayView valueText);

} // namespace ringlore::JsonParser
