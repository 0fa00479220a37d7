#include "account/ListedPage.h"

#include "account/FirestoreError.h"
#include "platform/JsonParser.h"

#include <gtest/gtest.h>

using namespace ringlore;

namespace {

// The fields every document is asked for: those the pages below hold, and one they do not.
const char* const fieldNames[] = {
    "text",    "escaped",    "flag",  "int",         "intText",   "intBad",  "intReal",
    "intHuge", "real",       "null",  "stamp",       "ref",       "bytes",   "geo",
    "list",    "notObjects", "map",   "stampInList", "geoInMap",  "raw",     "rawList",
    "both",    "unfit",      "empty", "repeated",    "firstName", "missing", "marked",
};

// A page reads in place as it reads decoded whole: the same token, and the same documents
// with the same ids and field values, for reading and for writing back.
void expectReadAsDecodedWhole(const QByteArray& body)
{
    SCOPED_TRACE(body.toStdString());
    std::vector<FirestoreDoc> docs;
    const std::optional<QString> token = ListedPage::readDocuments(body, docs);
    const ListedPage page(body);
    EXPECT_EQ(page.nextPageToken(), token);
    std::size_t read = 0;
    page.forEachDocument([&](const QString& id, const ListedFields& fields) {
        ASSERT_LT(read, docs.size());
        const FirestoreDoc& doc = docs[read++];
        EXPECT_EQ(id, doc.id);
        const DecodedFields decoded(doc);
        for (const char* name : fieldNames) {
            SCOPED_TRACE(name);
            EXPECT_EQ(fields.value(QLatin1StringView(name)),
                      decoded.value(QLatin1StringView(name)));
            EXPECT_EQ(fields.rewritable(QLatin1StringView(name)),
                      decoded.rewritable(QLatin1StringView(name)));
        }
    });
    EXPECT_EQ(read, docs.size());
}

// How reading the page fails, in place or decoded whole.
QString failureOf(const QByteArray& body, bool inPlace)
{
    try {
        std::vector<FirestoreDoc> docs;
        if (inPlace)
            ListedPage page(body);
        else
            ListedPage::readDocuments(body, docs);
    } catch (const JsonError& e) {
        return QStringLiteral("JSON: ") + QString::fromUtf8(e.what());
    } catch (const FirestoreError& e) {
        return QStringLiteral("Firestore: ") + e.errorDescription();
    }
    return QStringLiteral("no failure");
}

} // namespace

TEST(ListedPageTest, ReadsEveryPageAsDecodedWhole)
{
    struct Page {
        const char* text;
        bool strict; // read in place, not through QJsonDocument
    };
    const Page pages[] = {
        // Every kind of value, and values that fit no rule or a later one.
        {R"({"documents":[{"name":"projects/p/databases/(default)/documents/users/U/people/A",
            "fields":{
              "text":{"stringValue":"caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \n"},
              "escaped":{"stringValue":"Zo\u00c3\u00ab café 😀"},
              "flag":{"booleanValue":true}, "int":{"integerValue":42},
              "intText":{"integerValue":"-9223372036854775808"}, "intBad":{"integerValue":"12a"},
              "intReal":{"integerValue":-2.75}, "intHuge":{"integerValue":1e300},
              "real":{"doubleValue":2.0}, "null":{"nullValue":"anything"},
              "stamp":{"timestampValue":"2025-10-26T01:30:00Z"},
              "ref":{"referenceValue":"projects/p/x"}, "bytes":{"bytesValue":"AAE="},
              "geo":{"geoPointValue":{"latitude":1,"longitude":2}},
              "list":{"arrayValue":{"values":[{"stringValue":"a"},{"integerValue":"7"},{}]}},
              "notObjects":{"arrayValue":{"values":[{"stringValue":"a"},"b"]}},
              "map":{"mapValue":{"fields":{"k":{"mapValue":{"fields":{"n":{"nullValue":null}}}},
                                           "e":{"arrayValue":{}}}}},
              "stampInList":{"arrayValue":{"values":[{"timestampValue":"2025-01-01T00:00:00Z"}]}},
              "geoInMap":{"mapValue":{"fields":{"p":{"geoPointValue":{"latitude":0}}}}},
              "raw":"plain text", "rawList":[1, 2.5, -0.0, 1e-320, "x", {"y":[null,true]}],
              "both":{"booleanValue":false,"stringValue":"string first"},
              "unfit":{"stringValue":5,"integerValue":"x","booleanValue":true},
              "empty":{}}},
            {"name":"a/b//","fields":{"firstName":{"stringValue":"Ada"}}},
            {"name":"///"}, {"name":7,"fields":[]}, {"fields":{"map":{"mapValue":{"fields":3}}}},
            {"name":"a\/b\/c\u002Fd","fields":{"list":{"arrayValue":{"values":5}}}}],
          "nextPageToken":"next page"})",
         true},
        // A repeated name counts once, with its last value, wherever it repeats.
        {R"({"documents":[{"name":"x/Z"}], "documents":[{"name":"x/A",
              "fields":{"flag":{"booleanValue":true}}, "name":"x/B",
              "fields":{"repeated":{"stringValue":"first"},
              "text":{"stringValue":"a","stringValue":"b"},
              "map":{"mapValue":{"fields":{"k":{"stringValue":"1"},"k":{"geoPointValue":{}}}}},
              "repeated":{"geoPointValue":{}}, "first\u004eame":{"stringValue":"escaped name"}}}],
          "nextPageToken":"", "nextPageToken":"last"})",
         true},
        // Lists of anything but documents, and tokens that are no token.
        {R"({"documents":[{"name":"x/A"},"not a document"],"nextPageToken":5})", true},
        {R"({"documents":{"name":"x/A"}})", true},
        {R"({})", true},
        // Texts QJsonDocument takes and the strict reader does not: a byte order mark, a
        // control character in a string.
        {"\xef\xbb\xbf{\"documents\":[{\"name\":\"x/"
         "A\",\"fields\":{\"text\":{\"stringValue\":\"a\"}}}]}",
         false},
        {"{\"documents\":[{\"name\":\"x/A\",\"fields\":{\"text\":{\"stringValue\":\"a\tb\"}}}]}",
         false},
    };
    for (const Page& page : pages) {
        std::vector<JsonParser::MemberText> members;
        EXPECT_EQ(JsonParser::memberTexts(page.text, members), page.strict) << page.text;
        expectReadAsDecodedWhole(QByteArray(page.text));
    }
}

// A U+FEFF that starts a string is a character of the document, whichever way its page is read:
// Qt's UTF-8 decoding takes it for a byte order mark and drops it.
TEST(ListedPageTest, AStringStartingWithU_FEFFKeepsIt)
{
    // Each @ a U+FEFF.
    QByteArray strict(R"({"documents":[{"name":"x/@A","fields":{
        "marked":{"stringValue":"@Ada"}, "@text":{"stringValue":"a field of another name"},
        "map":{"mapValue":{"fields":{"@k":{"stringValue":"@"}}}}}}],
      "nextPageToken":"@next"})");
    strict.replace('@', "\xef\xbb\xbf");
    expectReadAsDecodedWhole(strict);

    // The same in a page the strict reader refuses, read through QJsonDocument.
    const QByteArray lax = "\xef\xbb\xbf" + strict;
    const QString mark(QChar(0xfeff));
    for (const QByteArray& body : {strict, lax}) {
        SCOPED_TRACE(body.toStdString());
        const ListedPage page(body);
        EXPECT_EQ(page.nextPageToken(), mark + QStringLiteral("next"));
        page.forEachDocument([&](const QString& id, const ListedFields& fields) {
            EXPECT_EQ(id, mark + u'A');
            EXPECT_EQ(fields.value(QLatin1StringView("marked")),
                      PlainValue(mark + QStringLiteral("Ada")));
            EXPECT_EQ(fields.value(QLatin1StringView("text")), std::nullopt);
            EXPECT_EQ(fields.value(QLatin1StringView("map")),
                      PlainValue(PlainValue::Map{{mark + u'k', PlainValue(mark)}}));
        });
    }
}

TEST(ListedPageTest, FailsAsDecodedWhole)
{
    for (const char* body : {"", "{\"documents\":[}", "{\"a\":1} x", "\"text\"", "[]"}) {
        const QString failure = failureOf(body, true);
        EXPECT_EQ(failure, failureOf(body, false)) << body;
        EXPECT_NE(failure, QStringLiteral("no failure")) << body;
    }
}
