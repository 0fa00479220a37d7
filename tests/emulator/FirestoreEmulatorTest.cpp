#include "account/Failure.h"
#include "account/FirestoreClient.h"
#include "emulator/EmulatorFixture.h"
#include "fakes/FirestoreValues.h"

#include <limits>

namespace ringlore::test {
namespace {

class FirestoreOnEmulator : public AccountOnEmulator {
protected:
    void SetUp() override
    {
        AccountOnEmulator::SetUp();
        if (IsSkipped())
            return;
        auth = signedInAuth();
        client = std::make_unique<FirestoreClient>(*auth, network);
    }

    std::vector<FirestoreDoc> list(const QString& collection)
    {
        return runTask(client->listDocuments(collection));
    }

    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<FirestoreClient> client;
};

// The emulator answers at most 150 documents a page, production 300: the listing takes
// whatever it is given and follows the page tokens to the end.
TEST_F(FirestoreOnEmulator, ListingFollowsEveryPageTokenToTheEnd)
{
    constexpr int count = 320;
    std::vector<std::pair<QString, EmulatorPeer::Fields>> documents;
    for (int i = 0; i < count; ++i)
        documents.push_back(
            {QStringLiteral("call%1").arg(i, 4, 10, QLatin1Char('0')), {{"n", integer(i)}}});
    peer.write(account, "interactions", documents);

    const std::vector<FirestoreDoc> listed = list("interactions");
    ASSERT_EQ(listed.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(listed[std::size_t(i)].id, documents[std::size_t(i)].first);
        EXPECT_EQ(listed[std::size_t(i)].fields, (PlainValue::Map{{"n", qint64(i)}}));
    }
}

PlainValue typedValue(const char* kind, const QJsonValue& value)
{
    return PlainValue::typed(QJsonObject{{QLatin1String(kind), value}});
}

PlainValue timestampValue(const char* text)
{
    return typedValue("timestampValue", QString::fromLatin1(text));
}

PlainValue geoPoint(double latitude, double longitude)
{
    return typedValue("geoPointValue",
                      QJsonObject{{"latitude", latitude}, {"longitude", longitude}});
}

// Every kind of value, written by the client, stored by the server and listed back.
// Timestamps come back cut to the microseconds the server keeps. Timestamps, bytes and
// references read as text and geo points not at all, except inside arrays and maps that are
// read to be written back, where they keep their kinds.
TEST_F(FirestoreOnEmulator, ValuesOfEveryKindComeBackAsStored)
{
    using List = PlainValue::List;
    using Map = PlainValue::Map;
    const QString reference = EmulatorPeer::documentName(account, "people", "A");
    const PlainValue bytes = typedValue("bytesValue", "AAEC/w==");
    const PlainValue place = geoPoint(-90.0, 180.0);
    const auto typedKinds = [&](const char* first, const char* last) {
        return Map{{"bytes", bytes},
                   {"first", timestampValue(first)},
                   {"last", timestampValue(last)},
                   {"place", place},
                   {"person", typedValue("referenceValue", reference)}};
    };
    const char* firstWritten = "0001-01-01T00:00:00.000000001Z";
    const char* lastWritten = "9999-12-31T23:59:59.999999999Z";
    const char* firstStored = "0001-01-01T00:00:00Z";
    const char* lastStored = "9999-12-31T23:59:59.999999Z";

    const Map plainKinds{
        {"null", PlainValue()},
        {"yes", true},
        {"no", false},
        {"int64Min", std::numeric_limits<qint64>::min()},
        {"int64Max", std::numeric_limits<qint64>::max()},
        {"wholeDouble", 2.0},
        {"tenth", 0.1},
        {"largest", std::numeric_limits<double>::max()},
        {"smallest", std::numeric_limits<double>::denorm_min()},
        {"negative", -1.5e-300},
        {"text", QString::fromUtf8("Gr\u00fc\u00dfe \U0001D11E \U0001F600")},
        {"emptyText", QString()},
        {"emptyList", List{}},
        {"emptyMap", Map{}},
        {"nested", List{Map{{"inner", List{PlainValue(), 1, "x", Map{}}}}, Map{}, PlainValue()}},
    };
    Map written = plainKinds;
    written.emplace("typedMap", typedKinds(firstWritten, lastWritten));
    written.emplace("typedList", List{bytes, timestampValue(lastWritten), place});
    written.emplace("at", timestampValue(lastWritten));
    written.emplace("where", place);
    written.emplace("blob", bytes);
    written.emplace("person", typedValue("referenceValue", reference));
    runTask(client->patchDocument("values", "all", written, std::nullopt, false));

    Map plain = plainKinds;
    plain.emplace("typedMap", Map{{"bytes", "AAEC/w=="},
                                  {"first", firstStored},
                                  {"last", lastStored},
                                  {"person", reference}});
    plain.emplace("typedList", List{PlainValue("AAEC/w=="), PlainValue(lastStored), std::nullopt});
    plain.emplace("at", lastStored);
    plain.emplace("blob", "AAEC/w==");
    plain.emplace("person", reference);
    const PlainValue typedMap = typedKinds(firstStored, lastStored);
    const PlainValue typedList = List{bytes, timestampValue(lastStored), place};

    for (const char* round : {"as written", "written back"}) {
        SCOPED_TRACE(round);
        const std::vector<FirestoreDoc> listed = list("values");
        ASSERT_EQ(listed.size(), 1u);
        const FirestoreDoc& doc = listed[0];
        EXPECT_EQ(doc.fields, plain);
        EXPECT_EQ(doc.rewritableField("typedMap"), typedMap);
        EXPECT_EQ(doc.rewritableField("typedList"), typedList);
        EXPECT_EQ(doc.rewritableField("nested"), plainKinds.at("nested"));

        // What is read to be written back goes back unchanged.
        runTask(client->patchDocument("values", "all",
                                      {{"typedMap", *doc.rewritableField("typedMap")},
                                       {"typedList", *doc.rewritableField("typedList")}},
                                      QStringList{"typedMap", "typedList"}, false));
    }
}

// The id carries the characters a path or query gives meaning to: percent-encoded, they
// reach the server as part of the id.
TEST_F(FirestoreOnEmulator, CreatingIfAbsentTwiceKeepsTheFirst)
{
    const QString id = QString::fromUtf8("mac_a b+c&d?e#f%g=h;i \u00e9\U0001F600");
    EXPECT_TRUE(
        runTask(client->createDocumentIfAbsent("interactions", id, {{"summary", "first"}})));
    EXPECT_FALSE(
        runTask(client->createDocumentIfAbsent("interactions", id, {{"summary", "second"}})));

    const std::vector<FirestoreDoc> listed = list("interactions");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, id);
    EXPECT_EQ(listed[0].fields, (PlainValue::Map{{"summary", "first"}}));
}

// The answer the edits take for "deleted on another device", as the fake backend gives it:
// Firestore's own NOT_FOUND, and no document made of the masked fields.
TEST_F(FirestoreOnEmulator, AMaskedPatchOfAMissingDocumentIsNotFound)
{
    const auto missing = failureOf<FirestoreError>(client->patchDocument(
        "commitments", "gone", {{"status", "done"}}, QStringList{"status"}, false));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isNotFound()) << missing->what();
    EXPECT_EQ(missing->status(), 404);
    EXPECT_FALSE(peer.read(account, "commitments", "gone"));
}

} // namespace
} // namespace ringlore::test
