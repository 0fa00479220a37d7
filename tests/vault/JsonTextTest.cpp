/*
 * Exercises JsonText, which works on the text of a JSON object without rebuilding its values.
 * objectMembers splits an object into named members, each keeping its value's text with white
 * space removed; set edits that list and objectText joins it back. quote and appendString escape
 * strings, and PrettyObject with appendValue writes indented output piece by piece. The results
 * are checked against JsonParser and QJsonDocument, so text written here must read back the same
 * through both.
 */
#include "vault/JsonText.h"

#include "platform/JsonParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace ringlore;

namespace {

// Keeps only the decoded name and the value text of each member, leaving out nameText, so the
// expected list can be written as plain pairs.
std::vector<std::pair<QString, QString>> pairs(const std::vector<JsonText::Member>& members)
{
    std::vector<std::pair<QString, QString>> out;
    for (const JsonText::Member& m : members)
        out.emplace_back(m.name, m.value);
    return out;
}

} // namespace

TEST(JsonTextTest, MembersKeepTheirValuesAsWrittenWithoutWhiteSpace)
{
    const auto members = JsonText::objectMembers(QStringLiteral(
        " {\n \"a\" : 1.50 , \"b\\u0022\":\"x, }] \\\" y\",\"c\": [ 1 , {\"d\" : null} ],"
        "\"e\":{ },\"big\" :-12345678901234567890123e-2 , \"f\" : [ \"a\\\\\" , \"\u00e9 / x\" ] "
        "} "));
    ASSERT_TRUE(members);
    EXPECT_EQ(pairs(*members),
              (std::vector<std::pair<QString, QString>>{
                  {QStringLiteral("a"), QStringLiteral("1.50")},
                  {QStringLiteral("b\""), QStringLiteral("\"x, }] \\\" y\"")},
                  {QStringLiteral("c"), QStringLiteral("[1,{\"d\":null}]")},
                  {QStringLiteral("e"), QStringLiteral("{}")},
                  {QStringLiteral("big"), QStringLiteral("-12345678901234567890123e-2")},
                  {QStringLiteral("f"), QStringLiteral("[\"a\\\\\",\"\u00e9 / x\"]")},
              }));
    // nameText keeps the name as it was spelled, escapes included, and objectText writes that
    // spelling back, while name holds the decoded form.
    EXPECT_EQ((*members)[1].nameText, QStringLiteral("\"b\\u0022\""));
    EXPECT_EQ(JsonText::objectText(*members),
              QStringLiteral("{\"a\":1.50,\"b\\u0022\":\"x, }] \\\" y\",\"c\":[1,{\"d\":null}],"
                             "\"e\":{},\"big\":-12345678901234567890123e-2,"
                             "\"f\":[\"a\\\\\",\"\u00e9 / x\"]}"));
    EXPECT_TRUE(JsonText::objectMembers(QStringLiteral("{}"))->empty());
}

TEST(JsonTextTest, OnlyOneValidValueOfTheRightKindIsRead)
{
    // These are, in turn: empty, an array, a string, unterminated, an object followed by more
    // text, a leading zero, single quotes, a trailing comma and a name without a value. Each must
    // give an empty result.
    for (const char* text : {"", "[]", "\"s\"", "{", "{\"a\":1", "{\"a\":1}{}", "{\"a\":01}",
                             "{'a':1}", "{\"a\":1,}", "{\"a\"}"})
        EXPECT_FALSE(JsonText::objectMembers(QString::fromUtf8(text))) << text;
}

TEST(JsonTextTest, SetReplacesTheLastOccurrenceInPlaceOrAppends)
{
    // x appears twice, so set drops the earlier one and writes the new value where the last one
    // stood: {x:1,a:2,x:3,b:4} becomes {a:2,x:5,b:4}.
    auto members = *JsonText::objectMembers(QStringLiteral("{\"x\":1,\"a\":2,\"x\":3,\"b\":4}"));
    JsonText::set(members, QStringLiteral("x"), QStringLiteral("5"));
    EXPECT_EQ(JsonText::objectText(members), QStringLiteral("{\"a\":2,\"x\":5,\"b\":4}"));
    // A name not present is appended last, quoted with its slash escaped as quote does.
    JsonText::set(members, QStringLiteral("new/"), QStringLiteral("true"));
    EXPECT_EQ(JsonText::objectText(members),
              QStringLiteral("{\"a\":2,\"x\":5,\"b\":4,\"new\\/\":true}"));
}

TEST(JsonTextTest, QuoteEscapesAsTheWriterAndReadsBack)
{
    const QString text =
        QStringLiteral("q\" b\\ s/ n\n t\t c\u0001 \u00e9 \U0001F600 \u2028 </script>");
    const QString quoted = JsonText::quote(text);
    EXPECT_EQ(quoted, QStringLiteral("\"q\\\" b\\\\ s\\/ n\\n t\\t c\\u0001 \u00e9 \U0001F600 "
                                     "\u2028 <\\/script>\""));
    // The quoted text must decode to the original through both JsonParser and QJsonDocument; the
    // array wrapper lets QJsonDocument parse a bare string.
    EXPECT_EQ(JsonParser::stringValue(quoted.toUtf8()), text);
    EXPECT_EQ(QJsonDocument::fromJson("[" + quoted.toUtf8() + "]").array().at(0).toString(), text);
    EXPECT_EQ(JsonText::quote(QString()), QStringLiteral("\"\""));
}

// The vault file is written piece by piece; it must read exactly as QJsonDocument writes it.
TEST(JsonTextTest, PrettyObjectWritesAsQJsonDocumentIndented)
{
    const QJsonObject inner{
        {QStringLiteral("list"), QJsonArray{1, 2.5, QJsonObject(), QJsonArray()}},
        {QStringLiteral("esc"), QStringLiteral("q\" b\\ s/ \u0001 \u00e9")}};
    const QJsonObject whole{{QStringLiteral("a"), QStringLiteral("plain text")},
                            {QStringLiteral("b"), inner},
                            {QStringLiteral("c"), QJsonObject()},
                            {QStringLiteral("d"), QJsonValue()},
                            {QStringLiteral("e"), true}};
    QByteArray ours;
    JsonText::PrettyObject object(ours, 0);
    // Members are written in QJsonObject's iteration order, the order QJsonDocument also uses, so
    // the two outputs can be compared byte for byte. The newline after close matches the one
    // toJson ends with.
    for (auto it = whole.begin(); it != whole.end(); ++it) {
        object.member(it.key());
        if (it.value().isString())
            JsonText::appendString(ours, it.value().toString());
        else
            JsonText::appendValue(ours, it.value(), object.valueDepth());
    }
    object.close();
    ours += '\n';
    EXPECT_EQ(ours, QJsonDocument(whole).toJson(QJsonDocument::Indented));

    QByteArray empty;
    // At depth 1 the closing brace is indented by four spaces, and an object without members still
    // spans two lines.
    JsonText::PrettyObject nothing(empty, 1);
    nothing.close();
    EXPECT_EQ(empty, QByteArray("{\n    }"));
}
