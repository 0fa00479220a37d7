#include "platform/JsonParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace ringlore;

namespace {

QJsonValue qtValue(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Whether the walk that only checks the text, as the record readers and the rewriting of
// records read it, takes it as one object or one array.
bool checks(QByteArrayView text)
{
    std::vector<JsonParser::MemberText> members;
    std::vector<QByteArrayView> elements;
    return JsonParser::memberTexts(text, members) || JsonParser::elementTexts(text, elements);
}

} // namespace

// Where both read a text, they read the same value.
TEST(JsonParserTest, ReadsWhatQtReads)
{
    const char* texts[] = {
        "{}",
        " [ ] ",
        "{\"a\":1,\"b\":-2.5e3,\"c\":[true,false,null],\"d\":{\"e\":\"f\"}}",
        "{\"s\":\"esc \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u0041 \\u00e9 \\ud83d\\ude00\"}",
        "{\"utf8\":\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"}",
        "{\"big\":9223372036854775807,\"small\":-9223372036854775808,\"over\":9223372036854775808}",
        "{\"zero\":0,\"negzero\":-0,\"frac\":0.1,\"exp\":1E+2,\"tiny\":5e-324}",
        "{\"dup\":1,\"x\":2,\"dup\":3}",
        "{\"\":\"empty name\",\"\xc3\xa9\":\"non-ASCII name\"}",
        "[1,[2,[3,[4]]],{\"a\":[{}]}]",
        // Whole numbers written with an exponent or a fraction, within 64 bits and past them.
        "[5E16,1E16,1.5e1,2.0,-0.0,9.2e18,-9.223372036854775808e18,9.3e18,9223372036854775808.0]",
    };
    for (const char* text : texts) {
        const std::optional<QJsonValue> ours = JsonParser::parse(QByteArray(text));
        ASSERT_TRUE(ours) << text;
        EXPECT_EQ(*ours, qtValue(QByteArray(text))) << text;
        EXPECT_TRUE(checks(text)) << text;
    }
    const auto ints = JsonParser::parse("{\"i\":9007199254740993}")->toObject();
    EXPECT_EQ(ints.value(QStringLiteral("i")).toInteger(), 9007199254740993);
}

TEST(JsonParserTest, RefusesWhatIsNotStrictJson)
{
    const char* texts[] = {
        "",
        " ",
        "{",
        "}",
        "{\"a\"}",
        "{\"a\":}",
        "{\"a\":1,}",
        "[1,]",
        "{a:1}",
        "{'a':1}",
        "{\"a\":01}",
        "{\"a\":.5}",
        "{\"a\":5.}",
        "{\"a\":1e}",
        "{\"a\":+1}",
        "{\"a\":-}",
        "{\"a\":1e400}",
        "{\"a\":tru}",
        "{\"a\":nul}",
        "{\"a\":\"x\ty\"}",
        "{\"a\":\"\\x\"}",
        "{\"a\":\"\\u12\"}",
        "{\"a\":\"\\u12G4\"}",
        "{\"a\":\"open}",
        "{\"a\":1}{}",
        "{} x",
        "{\"a\":\"\xc0\xaf\"}",
        "{\"a\":\"\xed\xa0\x80\"}",
        "{\"a\":\"\xf4\x90\x80\x80\"}",
        "{\"a\":\"\xe2\x82\"}",
        "{\"a\":\"\x80\"}",
        "\xef\xbb\xbf{}",
    };
    for (const char* text : texts) {
        const QByteArray bytes(text);
        EXPECT_FALSE(JsonParser::parse(bytes)) << text;
        EXPECT_FALSE(checks(bytes)) << text;
    }
    EXPECT_FALSE(JsonParser::parse(QByteArray("{\"a\":1}\0", 8)));
}

TEST(JsonParserTest, NestingIsLimitedTo1024Levels)
{
    const QByteArray deepest = QByteArray(1024, '[') + QByteArray(1024, ']');
    const QByteArray tooDeep = QByteArray(1025, '[') + QByteArray(1025, ']');
    EXPECT_TRUE(JsonParser::parse(deepest));
    EXPECT_TRUE(checks(deepest));
    EXPECT_FALSE(JsonParser::parse(tooDeep));
    EXPECT_FALSE(checks(tooDeep));
    EXPECT_FALSE(JsonParser::parse(QByteArray(100000, '[')));
    EXPECT_FALSE(checks(QByteArray(100000, '[')));
}

TEST(JsonParserTest, MembersAreViewsOfTheirValuesText)
{
    const QByteArray text("{ \"a\" : [1, 2] , \"s\":\"x\\/y\", \"o\":{\"k\":\"v\"}, \"a\":null }");
    const auto members = JsonParser::objectMembers(text);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 4u);
    EXPECT_EQ((*members)[0].name, QStringLiteral("a"));
    EXPECT_EQ((*members)[0].value, QByteArrayView("[1, 2]"));
    EXPECT_EQ(JsonParser::stringValue((*members)[1].value), QStringLiteral("x/y"));
    EXPECT_EQ(JsonParser::stringValue((*members)[0].value), std::nullopt);
    const auto inner = JsonParser::objectMembers((*members)[2]);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->at(0).name, QStringLiteral("k"));
    EXPECT_FALSE(JsonParser::objectMembers((*members)[0]));
    EXPECT_FALSE(JsonParser::objectMembers(QByteArrayView("[1]")));
    EXPECT_FALSE(JsonParser::objectMembers(QByteArrayView("{\"a\":}")));
    EXPECT_EQ(JsonParser::stringValue(QByteArrayView("\"a\" x")), std::nullopt);

    // Nested values of a text already checked, as they are written.
    std::vector<JsonParser::MemberText> nested{{"stale", "stale"}};
    JsonParser::checkedMemberTexts(QByteArrayView("{ \"k\" : \"v\" , \"n\":{\"a\":[]} }"), nested);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[1].name, QByteArrayView("n"));
    EXPECT_EQ(nested[1].value, QByteArrayView("{\"a\":[]}"));
    EXPECT_EQ(JsonParser::checkedMemberValue(text, QLatin1StringView("a")), QByteArrayView("null"));
    EXPECT_EQ(JsonParser::checkedMemberValue(text, QLatin1StringView("b\"")), std::nullopt);
    JsonParser::checkedMemberTexts(QByteArrayView("{ }"), nested);
    EXPECT_TRUE(nested.empty());
    std::vector<QByteArrayView> elements;
    JsonParser::checkedElementTexts((*members)[0].value, elements);
    EXPECT_EQ(elements, (std::vector<QByteArrayView>{"1", "2"}));
    JsonParser::checkedElementTexts(QByteArrayView("[ ]"), elements);
    EXPECT_TRUE(elements.empty());
}

// Records keep the strings read in place: each takes the room of its text, no room to grow.
TEST(JsonParserTest, AStringReadInPlaceTakesTheRoomOfItsText)
{
    for (const qsizetype length : {1, 10, 24, 40, 100, 1000}) {
        const QByteArray text = '"' + QByteArray(length, 'a') + '"';
        const std::optional<QString> read = JsonParser::stringValue(text);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), length);
        EXPECT_EQ(read->capacity(), length) << length;
    }
    // Escapes and characters of several bytes take fewer units than bytes: no more than those.
    const QByteArray text("\"caf\xc3\xa9 \\u00e9\\n\"");
    const std::optional<QString> read = JsonParser::stringValue(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, QStringLiteral("café é\n"));
    EXPECT_LE(read->capacity(), text.size() - 2);
}

// Qt's UTF-8 decoding drops a U+FEFF that starts a text, taking it for a byte order mark; in a
// name or a string it is a character, however it is read.
TEST(JsonParserTest, AU_FEFFStartingANameOrAStringIsKept)
{
    const QByteArray text("{\"\xef\xbb\xbfk\":\"\xef\xbb\xbfv\"}");
    const QString mark(QChar(0xfeff));
    const auto members = JsonParser::objectMembers(text);
    ASSERT_TRUE(members);
    EXPECT_EQ(members->at(0).name, mark + u'k');
    EXPECT_EQ(JsonParser::stringValue(members->at(0).value), mark + u'v');
    EXPECT_EQ(JsonParser::parse(text)->toObject().value(mark + u'k'), QJsonValue(mark + u'v'));
}
