/*
 * Tests the two-way conversion between typed-value JSON, where an object's member name gives the
 * kind, and PlainValue. The tests cover decoding, decoding whole field maps, encoding,
 * encode-then-decode round trips, decoding that keeps some kinds typed for writing back, and
 * reading plain JSON with PlainValue::fromJson. Each case is written as JSON text and turned into
 * a QJsonValue by jsonValue. Encoded results are compared as compact bytes.
 */
#include "account/FirestoreClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace ringlore;

namespace {

using List = PlainValue::List;
using Map = PlainValue::Map;

// The value of {"v": <json>}, so any JSON text can stand as a case.
QJsonValue jsonValue(const char* json)
{
    // Wrapping the text as a member lets bare scalars such as 5 or "plain" be parsed, since the
    // document itself must be an object; for example 5 becomes {"v":5}.
    const QByteArray wrapped = QByteArray("{\"v\":") + json + "}";
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // A parse failure is only reported, not fatal. The null document's empty object then yields an
    // Undefined value, which decodes to nothing.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return doc.object().value(QLatin1String("v"));
}

QByteArray compact(const QJsonObject& o)
{
    // Comparing compact bytes works because QJsonObject keeps its keys in sorted order, so
    // expected texts list members alphabetically, e.g. latitude before longitude.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// These are the boundary integers: text one past int64Max must be rejected, while int64Min must
// survive both as text and as a JSON number.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 int64Min = std::numeric_limits<qint64>::min();

} // namespace

TEST(FirestoreValueCodecTest, DecodesTypedValues)
{
    // An expected value of nullopt means decoding yields nothing for that input.
    struct Case {
        const char* json;
        std::optional<PlainValue> expected;
    };
    // Text integers are parsed exactly, accepting leading zeros and a plus sign but rejecting
    // empty text, a bare sign, spaces, trailing letters and a decimal point. Numeric integers are
    // truncated toward zero (3.9 to 3, -3.9 to -3) and rejected outside the int64 range, e.g. 1e19
    // or -9.3e18. In arrays, elements that are not objects are dropped, while objects that fail to
    // decode stay as empty entries. In maps, failed fields are left out.
    const Case cases[] = {
        {R"({"stringValue": "abc"})", PlainValue("abc")},
        {R"({"booleanValue": true})", PlainValue(true)},
        {R"({"booleanValue": "true"})", std::nullopt},
        {R"({"nullValue": null})", PlainValue()},
        {R"({"nullValue": "NULL_VALUE"})", PlainValue()},
        {R"({"referenceValue": "projects/p/databases/(default)/documents/a/b"})",
         PlainValue("projects/p/databases/(default)/documents/a/b")},
        {R"({"timestampValue": "2024-03-01T10:00:00.123Z"})",
         PlainValue("2024-03-01T10:00:00.123Z")},
        {R"({"bytesValue": "AAE="})", PlainValue("AAE=")},
        {R"({"integerValue": "42"})", PlainValue(42)},
        {R"({"integerValue": "-7"})", PlainValue(-7)},
        {R"({"integerValue": "007"})", PlainValue(7)},
        {R"({"integerValue": "+7"})", PlainValue(7)},
        {R"({"integerValue": "9007199254740993"})", PlainValue(qint64(9007199254740993LL))},
        {R"({"integerValue": "9223372036854775807"})", PlainValue(int64Max)},
        {R"({"integerValue": "-9223372036854775808"})", PlainValue(int64Min)},
        {R"({"integerValue": "9223372036854775808"})", std::nullopt},
        {R"({"integerValue": ""})", std::nullopt},
        {R"({"integerValue": "+"})", std::nullopt},
        {R"({"integerValue": " 1"})", std::nullopt},
        {R"({"integerValue": "1a"})", std::nullopt},
        {R"({"integerValue": "1.0"})", std::nullopt},
        {R"({"integerValue": 3.9})", PlainValue(3)},
        {R"({"integerValue": -3.9})", PlainValue(-3)},
        {R"({"integerValue": 12})", PlainValue(12)},
        {R"({"integerValue": 1e19})", std::nullopt},
        {R"({"integerValue": -9.3e18})", std::nullopt},
        {R"({"integerValue": true})", std::nullopt},
        {R"({"doubleValue": 2.5})", PlainValue(2.5)},
        {R"({"doubleValue": 4})", PlainValue(4.0)},
        {R"({"doubleValue": "NaN"})", std::nullopt},
        {R"({"doubleValue": "Infinity"})", std::nullopt},
        {R"({"arrayValue": {}})", PlainValue(List{})},
        {R"({"arrayValue": {"values": [{"stringValue": "a"}, {"geoPointValue": {}}]}})",
         PlainValue(List{PlainValue("a"), std::nullopt})},
        {R"({"arrayValue": {"values": [1, 2]}})", PlainValue(List{})},
        {R"({"arrayValue": {"values": "x"}})", PlainValue(List{})},
        {R"({"arrayValue": []})", std::nullopt},
        {R"({"mapValue": {}})", PlainValue(Map{})},
        {R"({"mapValue": {"fields": {"n": {"integerValue": "1"}, "bad": {"integerValue": "x"}}}})",
         PlainValue(Map{{"n", PlainValue(1)}})},
        {R"({"mapValue": {"fields": []}})", PlainValue(Map{})},
        {R"({"geoPointValue": {"latitude": 1, "longitude": 2}})", std::nullopt},
        {R"({})", std::nullopt},
        // With several members the rules keep their order.
        {R"({"integerValue": "5", "stringValue": "s"})", PlainValue("s")},
        {R"({"integerValue": "bad", "doubleValue": 1.5})", PlainValue(1.5)},
        {R"({"doubleValue": 1.5, "nullValue": null})", PlainValue()},
        // Values that are not typed-value objects stand for themselves.
        {R"("plain")", PlainValue("plain")},
        {R"(5)", PlainValue(5)},
        {R"(5.5)", PlainValue(5.5)},
        {R"(true)", PlainValue(true)},
        {R"(null)", PlainValue()},
        {R"([1, "a"])", PlainValue(List{PlainValue(1), PlainValue("a")})},
    };
    // Kind is checked apart from equality so that each case also fixes the kind, e.g. doubleValue
    // 4 must give a double and integerValue 3.9 an integer.
    for (const Case& c : cases) {
        const std::optional<PlainValue> decoded = FirestoreClient::decodeValue(jsonValue(c.json));
        EXPECT_EQ(decoded, c.expected) << c.json;
        if (decoded && c.expected) {
            EXPECT_EQ(decoded->kind(), c.expected->kind()) << c.json;
        }
    }
    // Undefined, which is what a lookup of a missing member gives, decodes to nothing rather than
    // to null.
    EXPECT_EQ(FirestoreClient::decodeValue(QJsonValue(QJsonValue::Undefined)), std::nullopt);
}

// Fields b (empty text) and c ("x y") fail to decode and are omitted rather than kept as null
// entries.
TEST(FirestoreValueCodecTest, DecodeFieldsLeavesOutWhatDecodesToNothing)
{
    const QJsonObject fields = jsonValue(R"({"a": {"integerValue": "1"}, "b": {"integerValue": ""},
                      "c": {"integerValue": "x y"}, "d": {"stringValue": "d"}})")
                                   .toObject();
    const Map expected{{"a", PlainValue(1)}, {"d", PlainValue("d")}};
    EXPECT_EQ(FirestoreClient::decodeFields(fields), expected);
}

// Both nullopt and a null PlainValue encode as nullValue. Integers encode as decimal text, so
// int64Min keeps every digit. Doubles encode as JSON numbers, so 5.0 prints as 5.
TEST(FirestoreValueCodecTest, EncodesEachKind)
{
    struct Case {
        std::optional<PlainValue> value;
        const char* json;
    };
    const Case cases[] = {
        {std::nullopt, R"({"nullValue":null})"},
        {PlainValue(), R"({"nullValue":null})"},
        {PlainValue("abc"), R"({"stringValue":"abc"})"},
        {PlainValue(false), R"({"booleanValue":false})"},
        {PlainValue(0), R"({"integerValue":"0"})"},
        {PlainValue(-15), R"({"integerValue":"-15"})"},
        {PlainValue(int64Min), R"({"integerValue":"-9223372036854775808"})"},
        {PlainValue(5.0), R"({"doubleValue":5})"},
        {PlainValue(List{}), R"({"arrayValue":{"values":[]}})"},
        {PlainValue(Map{}), R"({"mapValue":{"fields":{}}})"},
        {PlainValue(List{PlainValue(true), std::nullopt}),
         R"({"arrayValue":{"values":[{"booleanValue":true},{"nullValue":null}]}})"},
        {PlainValue(Map{{"k", PlainValue(List{PlainValue(1)})}}),
         R"({"mapValue":{"fields":{"k":{"arrayValue":{"values":[{"integerValue":"1"}]}}}}})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compact(FirestoreClient::encodeValue(c.value)), QByteArray(c.json)) << c.json;
}

// The double 4.0 encodes as the number 4 under doubleValue, so the kind check proves it comes back
// as a double and not an integer.
TEST(FirestoreValueCodecTest, DecodingAnEncodedValueGivesItBack)
{
    const PlainValue values[] = {
        PlainValue(),
        PlainValue(true),
        PlainValue(false),
        PlainValue(0),
        PlainValue(qint64(9007199254740993LL)), // above 2^53: no detour through double
        PlainValue(int64Max),
        PlainValue(int64Min),
        PlainValue(-0.5),
        PlainValue(1e300),
        PlainValue(4.0),
        PlainValue(""),
        PlainValue("tëxt with \"quotes\" and /slashes/"),
        PlainValue(List{PlainValue(1), PlainValue("a"), PlainValue(List{}), PlainValue(Map{})}),
        PlainValue(Map{{"nested", PlainValue(Map{{"n", PlainValue(int64Max)}})},
                       {"list", PlainValue(List{PlainValue(2.25), PlainValue()})}}),
    };
    for (const PlainValue& value : values) {
        // Through the bytes, as a request body and a listing would carry it.
        const QJsonObject encoded = FirestoreClient::encodeValue(value);
        // Reparsing the compact bytes checks that nothing depends on the in-memory QJsonObject,
        // such as a double surviving only because it was never printed.
        const QJsonObject reread = QJsonDocument::fromJson(compact(encoded)).object();
        const std::optional<PlainValue> decoded = FirestoreClient::decodeValue(reread);
        ASSERT_TRUE(decoded.has_value()) << compact(encoded).constData();
        EXPECT_EQ(*decoded, value) << compact(encoded).constData();
        EXPECT_EQ(decoded->kind(), value.kind()) << compact(encoded).constData();
    }
}

// Values kept for writing back: the kinds that decoding turns into text (or drops) stay
// typed and are written out as listed; every other kind decodes as usual.
TEST(FirestoreValueCodecTest, DecodingKeepingTypesWritesTypedValuesBackUnchanged)
{
    // Timestamps, references, bytes and geo points are kept as typed values that encode back to
    // exactly the same JSON. This includes the full microsecond timestamp and typed values nested
    // inside arrays and maps, while the neighbouring integerValue and stringValue members still
    // decode normally.
    const char* kept[] = {
        R"({"timestampValue":"2024-03-01T10:00:00.123456Z"})",
        R"({"referenceValue":"projects/p/databases/(default)/documents/a/b"})",
        R"({"bytesValue":"AAE="})",
        R"({"geoPointValue":{"latitude":52.5,"longitude":-13.25}})",
        R"({"arrayValue":{"values":[{"timestampValue":"2024-01-01T00:00:00Z"},{"integerValue":"7"}]}})",
        R"({"mapValue":{"fields":{"at":{"timestampValue":"2024-01-01T00:00:00Z"},)"
        R"("m":{"mapValue":{"fields":{"b":{"bytesValue":"AA=="}}}},"s":{"stringValue":"x"}}}})",
    };
    for (const char* json : kept) {
        const std::optional<PlainValue> decoded =
            FirestoreClient::decodeKeepingTypes(jsonValue(json));
        ASSERT_TRUE(decoded.has_value()) << json;
        EXPECT_EQ(compact(FirestoreClient::encodeValue(decoded)), QByteArray(json)) << json;
    }
    // Even a date-only timestamp is kept typed without checking its format.
    const PlainValue timestamp =
        *FirestoreClient::decodeKeepingTypes(jsonValue(R"({"timestampValue":"2024-01-01"})"));
    EXPECT_EQ(timestamp.kind(), PlainValue::Kind::Typed);
    // A typed value gives no text, so callers cannot mistake a timestamp for a string.
    EXPECT_EQ(timestamp.asText(), nullptr);
    // Ordinary decoding still reads it as text.
    EXPECT_EQ(FirestoreClient::decodeValue(jsonValue(R"({"timestampValue":"2024-01-01"})")),
              PlainValue("2024-01-01"));

    // Members beside the kind's own are not carried; values of the wrong JSON type, and the
    // other kinds, decode as usual.
    EXPECT_EQ(compact(FirestoreClient::encodeValue(FirestoreClient::decodeKeepingTypes(
                  jsonValue(R"({"bytesValue":"AA==","extra":1})")))),
              QByteArray(R"({"bytesValue":"AA=="})"));
    // A kept kind holding the wrong JSON type, such as a numeric timestampValue, falls back to
    // ordinary decoding. Where several members appear, the ordinary precedence decides, so
    // referenceValue beside stringValue matches decodeValue.
    const char* usual[] = {
        R"({"timestampValue": 5})",
        R"({"geoPointValue": "x"})",
        R"({"stringValue": "s"})",
        R"({"integerValue": "12"})",
        R"({"doubleValue": 4})",
        R"({"nullValue": null})",
        R"({"referenceValue": "r", "stringValue": "s"})",
        R"({"mapValue": {"fields": {"n": {"booleanValue": true}}}})",
        R"("plain")",
    };
    for (const char* json : usual) {
        EXPECT_EQ(FirestoreClient::decodeKeepingTypes(jsonValue(json)),
                  FirestoreClient::decodeValue(jsonValue(json)))
            << json;
    }
}

// Plain JSON with no typed wrapper maps directly onto PlainValue kinds. Whole numbers become
// integers: 12.0 gives 12, and the number -9223372036854775808, exactly representable as a double,
// gives int64Min. 12.5 and 1e300 stay doubles, the latter being far beyond int64.
TEST(FirestoreValueCodecTest, PlainJsonMapsOntoPlainKinds)
{
    struct Case {
        const char* json;
        PlainValue expected;
    };
    const Case cases[] = {
        {"null", PlainValue()},
        {"false", PlainValue(false)},
        {"12", PlainValue(12)},
        {"-9223372036854775808", PlainValue(int64Min)},
        {"12.0", PlainValue(12)},
        {"0", PlainValue(0)},
        {"12.5", PlainValue(12.5)},
        {"1e300", PlainValue(1e300)},
        {"\"s\"", PlainValue("s")},
        {"[null, 1]", PlainValue(List{PlainValue(), PlainValue(1)})},
        {"{\"a\": {\"b\": []}}",
         PlainValue(Map{{"a", PlainValue(Map{{"b", PlainValue(List{})}})}})},
    };
    for (const Case& c : cases) {
        // Both value and kind are compared, so 12.0 must become an integer and not a double that
        // merely equals 12.
        const PlainValue value = PlainValue::fromJson(jsonValue(c.json));
        EXPECT_EQ(value, c.expected) << c.json;
        EXPECT_EQ(value.kind(), c.expected.kind()) << c.json;
    }
}
