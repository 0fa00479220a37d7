/*
 * Exercises FirestoreClient against the fixture's fake backend, with an AuthClient that holds a
 * stored session for user U1. Tests cover paged listing, decoding of documents and of failing
 * answers, bearer use and shared token refresh, patches with masks and existence preconditions,
 * create-if-absent, validation and escaping of ids, and the emulator base URL. Every operation
 * first obtains a token from the AuthClient, so auth failures and refreshes show up among the
 * requests the fake records. Documents live under users/<localId>/<collection> in the "ringlore"
 * project.
 */
#include "account/FirestoreClient.h"

#include "AccountFixture.h"
#include "Failure.h"
#include "account/AuthError.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace ringlore;
using namespace ringlore::test;

namespace {

const QString user = QStringLiteral("U1");
// The listing path of user U1's "people" collection in project "ringlore".
const QByteArray peoplePath = "/v1/projects/ringlore/databases/(default)/documents/users/U1/people";

// One field in Firestore's typed value form, as the fake stores and returns it.
QJsonObject textField(const QString& name, const QString& value)
{
    return {{name, QJsonObject{{QStringLiteral("stringValue"), value}}}};
}

} // namespace

class FirestoreClientTest : public AccountFixture {
protected:
    // The base SetUp runs first, so the backend and stores exist. The session is valid for 3000 s,
    // so no refresh happens unless a test moves `now` forward by 3000.
    void SetUp() override
    {
        AccountFixture::SetUp();
        session = storeSession(user, now.addSecs(3000));
        auth = makeClient();
        client = std::make_unique<FirestoreClient>(*auth, network, backend.baseUrl());
    }

    // Lists a collection and returns every page's documents, failing the test on any error.
    std::vector<FirestoreDoc> list(const QString& collection = QStringLiteral("people"))
    {
        return runTask(client->listDocuments(collection));
    }

    // The FirestoreClient is declared last, so it is destroyed before the AuthClient it was built
    // from.
    FakeBackend::Session session;
    std::unique_ptr<AuthClient> auth;
    std::unique_ptr<FirestoreClient> client;
};

// A single small page: one GET with pageSize=300, the session's bearer, and no content type.
TEST_F(FirestoreClientTest, OnePageCostsOneRequest)
{
    backend.putDocument(user, QStringLiteral("people"), QStringLiteral("ABC"),
                        textField(QStringLiteral("firstName"), QStringLiteral("Ada")));
    const std::vector<FirestoreDoc> docs = list();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].id, QStringLiteral("ABC"));
    // The typed stringValue is decoded to a plain text value.
    EXPECT_EQ(docs[0].fields, (PlainValue::Map{{"firstName", PlainValue("Ada")}}));
    EXPECT_TRUE(docs[0].updateTime);

    ASSERT_EQ(backend.requestCount(), 1);
    const FakeRequest& r = backend.requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, peoplePath + "?pageSize=300");
    EXPECT_EQ(r.headers.value("authorization"), "Bearer " + session.idToken.toUtf8());
    EXPECT_FALSE(r.headers.contains("content-type"));
}

// With pages of 300, 700 documents take three requests (300, 300, 100). Each page token must be
// percent-encoded on the way out and arrive intact.
TEST_F(FirestoreClientTest, ListingFollowsEncodedPageTokens)
{
    for (int i = 0; i < 700; ++i) {
        // Ids are zero-padded to four digits, so their text order matches `i`, which the index
        // check below relies on.
        backend.putDocument(user, QStringLiteral("people"),
                            QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                            {{QStringLiteral("n"),
                              QJsonObject{{QStringLiteral("integerValue"), QString::number(i)}}}});
    }
    const std::vector<FirestoreDoc> docs = list();
    ASSERT_EQ(docs.size(), 700u);
    for (int i = 0; i < 700; ++i)
        EXPECT_EQ(docs[size_t(i)].fields.at(QStringLiteral("n")), PlainValue(i));
    ASSERT_EQ(backend.requestCount(), 3);
    EXPECT_EQ(backend.requests()[0].encodedQuery(), "pageSize=300");
    // The fake's tokens hold "+", "/" and "=": they must arrive as they were sent.
    EXPECT_EQ(backend.requests()[1].encodedQuery(), "pageSize=300&pageToken=pg%2B300%2Fx%3D");
    EXPECT_EQ(backend.requests()[2].queryValue(QStringLiteral("pageToken")),
              QStringLiteral("pg+600/x="));
}

// Malformed parts of a page are skipped rather than failing the listing: non-object entries in
// documents are dropped, documents that are not an array yield nothing, and a page token that is
// empty or not text ends the listing.
TEST_F(FirestoreClientTest, PagesAreReadAsTheServiceSendsThem)
{
    struct Case {
        const char* name;
        std::vector<QByteArray> pages;
        std::vector<QString> expectedIds;
    };
    const QByteArray doc =
        R"({"name":"projects/p/databases/(default)/documents/users/U1/people/ABC"})";
    const std::vector<Case> cases = {
        {"empty collection", {"{}"}, {}},
        {"documents not a list of objects, token still followed",
         {R"({"documents":[1,)" + doc + R"(],"nextPageToken":"t"})",
          R"({"documents":[)" + doc + "]}"},
         {QStringLiteral("ABC")}},
        {"documents not a list", {R"({"documents":{"a":1}})"}, {}},
        {"empty token ends the listing",
         {R"({"documents":[)" + doc + R"(],"nextPageToken":""})"},
         {QStringLiteral("ABC")}},
        {"token that is not text ends the listing", {R"({"nextPageToken":5})"}, {}},
    };
    for (const Case& c : cases) {
        // Number of the first request of this case; each scripted page answers one request in
        // turn.
        const int first = backend.requestCount() + 1;
        for (size_t i = 0; i < c.pages.size(); ++i)
            backend.scriptFault(first + int(i), FakeFault::answer(200, c.pages[i]));
        std::vector<QString> ids;
        for (const FirestoreDoc& d : list())
            ids.push_back(d.id);
        EXPECT_EQ(ids, c.expectedIds) << c.name;
        // The listing sends exactly one request per scripted page and never asks past the last
        // one.
        EXPECT_EQ(backend.requestCount() - first + 1, int(c.pages.size())) << c.name;
    }
}

// The id is the last non-empty segment of `name`: "a/b//" gives "b", while "///" is kept whole and
// an empty or missing name gives an empty id. Members of the wrong type (`fields` as an array, a
// numeric updateTime) are ignored.
TEST_F(FirestoreClientTest, DocumentRecordsComeFromTheirMembers)
{
    struct Case {
        const char* json;
        QString id;
        std::optional<QString> updateTime;
        size_t fieldCount;
    };
    const Case cases[] = {
        {R"({"name":"projects/p/databases/(default)/documents/users/U/people/ABC",
             "updateTime":"2024-01-01T00:00:00Z","fields":{"a":{"nullValue":null}}})",
         QStringLiteral("ABC"), QStringLiteral("2024-01-01T00:00:00Z"), 1},
        {R"({"name":"a/b//"})", QStringLiteral("b"), std::nullopt, 0},
        {R"({"name":"///"})", QStringLiteral("///"), std::nullopt, 0},
        {R"({"name":""})", QString(), std::nullopt, 0},
        {R"({"fields":[],"updateTime":7})", QString(), std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const FirestoreDoc doc = FirestoreDoc::fromJson(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(doc.id, c.id) << c.json;
        EXPECT_EQ(doc.updateTime, c.updateTime) << c.json;
        EXPECT_EQ(doc.fields.size(), c.fieldCount) << c.json;
    }
}

// Array and map fields holding values that decode to text or to nothing only because of
// their kind are kept as listed, so they can be written back unchanged; no other field is.
TEST_F(FirestoreClientTest, DocumentsKeepTypedValuesOfArraysAndMapsForWritingBack)
{
    // The top-level timestamp and the string-only array stay plain; the array of maps with a
    // timestamp and the map with a geo point are kept typed.
    const QJsonObject listed = QJsonDocument::fromJson(R"({"name":"x/D","fields":{
        "createdAt":{"timestampValue":"2024-01-01T00:00:00Z"},
        "phones":{"arrayValue":{"values":[{"stringValue":"555"}]}},
        "links":{"arrayValue":{"values":[{"mapValue":{"fields":{
            "personId":{"stringValue":"A"},"at":{"timestampValue":"2024-01-02T00:00:00Z"}}}}]}},
        "place":{"mapValue":{"fields":{"p":{"geoPointValue":{"latitude":1,"longitude":2}}}}}}})")
                                   .object();
    const FirestoreDoc doc = FirestoreDoc::fromJson(listed);
    const QJsonObject fields = listed.value("fields").toObject();

    EXPECT_EQ(doc.typedComposites,
              (QJsonObject{{"links", fields.value("links")}, {"place", fields.value("place")}}));
    // A timestamp decodes to its text, and a geo point to nothing, which leaves `place` an empty
    // map.
    EXPECT_EQ(doc.fields.at("createdAt"), PlainValue("2024-01-01T00:00:00Z"));
    EXPECT_EQ(doc.fields.at("place"), PlainValue(PlainValue::Map{}));

    // rewritableField returns the typed copy, which encodes back to the exact listed JSON. It
    // falls back to the plain field, and gives nullopt for an absent one.
    EXPECT_EQ(FirestoreClient::encodeValue(doc.rewritableField("links")), fields.value("links"));
    EXPECT_EQ(FirestoreClient::encodeValue(doc.rewritableField("place")), fields.value("place"));
    EXPECT_EQ(doc.rewritableField("phones"), doc.fields.at("phones"));
    EXPECT_EQ(doc.rewritableField("createdAt"), doc.fields.at("createdAt"));
    EXPECT_EQ(doc.rewritableField("missing"), std::nullopt);
}

// A failure on any page fails the whole listing, without returning the pages read before. Faults
// are numbered 1 to 5 because the first listing makes two requests and each later one makes a
// single request.
TEST_F(FirestoreClientTest, ListingFailuresFailTheWholeListing)
{
    backend.putDocument(user, QStringLiteral("people"), QStringLiteral("A"), {});
    backend.scriptFault(
        1, FakeFault::answer(200, R"({"documents":[{"name":"x/A"}],"nextPageToken":"t"})"));
    backend.scriptFault(2, FakeFault::answer(500, ""));
    EXPECT_EQ(failureOf<FirestoreError>(client->listDocuments(QStringLiteral("people"))),
              FirestoreError::http(500, QStringLiteral("unknown error")));

    // Valid JSON that is not an object is a Network "bad response"; text that is not JSON raises
    // JsonError instead.
    backend.scriptFault(3, FakeFault::answer(200, "[]"));
    EXPECT_EQ(failureOf<FirestoreError>(client->listDocuments(QStringLiteral("people"))),
              FirestoreError::network(QStringLiteral("bad response")));

    backend.scriptFault(4, FakeFault::answer(200, "not json"));
    EXPECT_TRUE(failureOf<JsonError>(client->listDocuments(QStringLiteral("people"))));

    backend.scriptFault(5, FakeFault::dropped().repeated(2));
    const auto dropped = failureOf<FirestoreError>(client->listDocuments(QStringLiteral("people")));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->kind(), FirestoreError::Kind::Network);
    // The bearer token must not appear in a transport error's text.
    EXPECT_FALSE(QString::fromUtf8(dropped->what()).contains(session.idToken));
}

// Status mapping: 401 and 403 are Denied; 404 is notFound only when the error's status member is
// NOT_FOUND; anything else, 302 included, is Http. The message comes from the JSON error, or is
// "unknown error" ("HTTP n" for Denied). errorDescription prefixes "Access denied: " for Denied
// and "HTTP n: " otherwise.
TEST_F(FirestoreClientTest, StatusesMapToErrors)
{
    struct Case {
        int status;
        QByteArray body;
        FirestoreError expected;
        QString description;
    };
    const std::vector<Case> cases = {
        {403,
         R"({"error":{"code":403,"message":"Missing or insufficient permissions.",)"
         R"("status":"PERMISSION_DENIED"}})",
         FirestoreError::denied(403, QStringLiteral("Missing or insufficient permissions."),
                                QStringLiteral("PERMISSION_DENIED")),
         QStringLiteral("Access denied: Missing or insufficient permissions.")},
        {401, "<html>", FirestoreError::denied(401, QStringLiteral("HTTP 401")),
         QStringLiteral("Access denied: HTTP 401")},
        {500, "", FirestoreError::http(500, QStringLiteral("unknown error")),
         QStringLiteral("HTTP 500: unknown error")},
        {404, errorBody("gone"), FirestoreError::http(404, QStringLiteral("gone")),
         QStringLiteral("HTTP 404: gone")},
        // Only a 404 whose status is NOT_FOUND is Firestore's word that the document is missing.
        {404, R"({"error":{"code":404,"message":"No document to update: x","status":"NOT_FOUND"}})",
         FirestoreError::notFound(QStringLiteral("No document to update: x"),
                                  QStringLiteral("NOT_FOUND")),
         QStringLiteral("HTTP 404: No document to update: x")},
        {404, "Not Found", FirestoreError::http(404, QStringLiteral("unknown error")),
         QStringLiteral("HTTP 404: unknown error")},
        {404, R"({"error":{"code":404,"message":"Method not found.","status":"UNIMPLEMENTED"}})",
         FirestoreError::http(404, QStringLiteral("Method not found."),
                              QStringLiteral("UNIMPLEMENTED")),
         QStringLiteral("HTTP 404: Method not found.")},
        {404, errorBody("NOT_FOUND"),
         FirestoreError::http(404, QStringLiteral("NOT_FOUND"), QStringLiteral("NOT_FOUND")),
         QStringLiteral("HTTP 404: NOT_FOUND")},
        {302, "", FirestoreError::http(302, QStringLiteral("unknown error")),
         QStringLiteral("HTTP 302: unknown error")},
    };
    for (const Case& c : cases) {
        backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(c.status, c.body));
        const auto error =
            failureOf<FirestoreError>(client->listDocuments(QStringLiteral("people")));
        ASSERT_TRUE(error) << c.status;
        EXPECT_EQ(*error, c.expected) << c.status;
        // isNotFound is compared with the expected error's own answer, so the body alone decides
        // it.
        EXPECT_EQ(error->isNotFound(), c.expected.isNotFound()) << c.body.toStdString();
        EXPECT_EQ(error->errorDescription(), c.description);
    }
    EXPECT_EQ(FirestoreError::notSignedIn().errorDescription(), QStringLiteral("Not signed in."));
}

// The fake checks that the bearer belongs to the user in the path, and it rejects tokens it has
// expired. Both come back as Denied.
TEST_F(FirestoreClientTest, TheBackendRefusesBadBearersAndOtherUsersPaths)
{
    // Tokens of U2 presented for U1's documents.
    const FakeBackend::Session other = backend.mintSession(QStringLiteral("U2"));
    // U2's tokens are stored under U1's localId, so the request path and the bearer disagree.
    secrets.store(AuthClient::keyringService, AuthClient::keyringAccount,
                  AuthTokens{other.idToken, other.refreshToken, user, now.addSecs(100)}.toJson());
    AuthClient mismatched(network, secrets, settings, endpoints(), [this] { return now; });
    FirestoreClient foreign(mismatched, network, backend.baseUrl());
    const auto denied = failureOf<FirestoreError>(foreign.listDocuments(QStringLiteral("people")));
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->kind(), FirestoreError::Kind::Denied);

    // The fake stops honouring the fixture session's idToken, while the client still takes it as
    // fresh and sends it.
    backend.expireIdTokens();
    const auto unauthenticated =
        failureOf<FirestoreError>(client->listDocuments(QStringLiteral("people")));
    ASSERT_TRUE(unauthenticated);
    EXPECT_EQ(unauthenticated->kind(), FirestoreError::Kind::Denied);
}

// Without a signed-in user, every operation fails with notSignedIn before sending. A stored
// session whose localId is empty counts as signed out too.
TEST_F(FirestoreClientTest, WithoutAUserEveryOperationFailsUnsent)
{
    auth->signOut();
    const PlainValue::Map fields{{"a", PlainValue(1)}};
    EXPECT_EQ(failureOf<FirestoreError>(client->listDocuments(QStringLiteral("people"))),
              FirestoreError::notSignedIn());
    EXPECT_EQ(failureOf<FirestoreError>(client->patchDocument(
                  QStringLiteral("people"), QStringLiteral("A"), fields, std::nullopt, false)),
              FirestoreError::notSignedIn());
    EXPECT_EQ(failureOf<FirestoreError>(client->createDocumentIfAbsent(
                  QStringLiteral("people"), QStringLiteral("A"), fields)),
              FirestoreError::notSignedIn());

    secrets.store(
        AuthClient::keyringService, AuthClient::keyringAccount,
        AuthTokens{session.idToken, session.refreshToken, QString(), now.addSecs(100)}.toJson());
    AuthClient noUser(network, secrets, settings, endpoints(), [this] { return now; });
    FirestoreClient emptyUser(noUser, network, backend.baseUrl());
    EXPECT_EQ(failureOf<FirestoreError>(emptyUser.listDocuments(QStringLiteral("people"))),
              FirestoreError::notSignedIn());
    EXPECT_EQ(backend.requestCount(), 0);
}

TEST_F(FirestoreClientTest, AnExpiredTokenPassesTheAuthErrorOn)
{
    // Reaching the expiry makes the token stale, so listing must refresh first.
    now = now.addSecs(3000);
    backend.scriptFault(1, FakeFault::answer(400, errorBody("TOKEN_EXPIRED")));
    // The refresh's AuthError reaches the caller unchanged, and the listing itself is never sent.
    EXPECT_EQ(failureOf<AuthError>(client->listDocuments(QStringLiteral("people"))),
              AuthError::invalidCredentials());
    EXPECT_EQ(backend.requestCount(), 1); // the refresh only
}

// Three listings started while the token is stale share one held refresh. That makes four
// requests: one refresh and three listings, each carrying the refreshed token.
TEST_F(FirestoreClientTest, ConcurrentListingsShareOneTokenRefresh)
{
    now = now.addSecs(3000);
    backend.scriptFault(1, FakeFault::held());
    auto people = client->listDocuments(QStringLiteral("people"));
    auto interactions = client->listDocuments(QStringLiteral("interactions"));
    auto commitments = client->listDocuments(QStringLiteral("commitments"));
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    backend.releaseHeld();
    runTask(std::move(people));
    runTask(std::move(interactions));
    runTask(std::move(commitments));

    ASSERT_EQ(backend.requestCount(), 4);
    int refreshes = 0;
    for (const FakeRequest& r : backend.requests()) {
        if (r.target.startsWith("/v1/token"))
            ++refreshes;
        else
            EXPECT_EQ(r.headers.value("authorization"),
                      "Bearer " + auth->tokens()->idToken.toUtf8());
    }
    EXPECT_EQ(refreshes, 1);
}

// Mask paths become repeated updateMask.fieldPaths parameters. A mask that is not empty, when
// creation is not forced, adds currentDocument.exists=true. mustNotExist adds exists=false. With
// neither, the target has no '?'. The body carries typed fields, with 2^60 sent as the integer
// text 1152921504606846976.
TEST_F(FirestoreClientTest, PatchSendsMaskPreconditionAndTypedFields)
{
    struct Case {
        std::optional<QStringList> mask;
        bool mustNotExist;
        bool existing; // the document is there before the patch
        QByteArray expectedQuery;
    };
    const std::vector<Case> cases = {
        {QStringList{QStringLiteral("summary"), QStringLiteral("personId")}, false, true,
         "updateMask.fieldPaths=summary&updateMask.fieldPaths=personId"
         "&currentDocument.exists=true"},
        {QStringList{}, false, false, ""},
        {std::nullopt, false, false, ""},
        {std::nullopt, true, false, "currentDocument.exists=false"},
        {QStringList{QStringLiteral("a b")}, true, false,
         "updateMask.fieldPaths=a%20b&currentDocument.exists=false"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("doc%1").arg(++n);
        // Only the masked case needs the document beforehand, because its exists=true precondition
        // would fail otherwise.
        if (c.existing)
            backend.putDocument(user, QStringLiteral("interactions"), id, {});
        runTask(client->patchDocument(
            QStringLiteral("interactions"), id,
            {{"summary", PlainValue("hi")}, {"count", PlainValue(qint64(1) << 60)}}, c.mask,
            c.mustNotExist));
        const FakeRequest& r = backend.requests().back();
        EXPECT_EQ(r.method, "PATCH");
        EXPECT_EQ(r.encodedPath(),
                  "/v1/projects/ringlore/databases/(default)/documents/users/U1/interactions/" +
                      id.toUtf8());
        EXPECT_EQ(r.encodedQuery(), c.expectedQuery);
        EXPECT_EQ(r.target.contains('?'), !c.expectedQuery.isEmpty());
        EXPECT_EQ(r.headers.value("content-type"), "application/json");
        EXPECT_EQ(r.headers.value("authorization"), "Bearer " + session.idToken.toUtf8());
        EXPECT_EQ(QJsonDocument::fromJson(r.body).object(),
                  QJsonDocument::fromJson(R"({"fields":{"summary":{"stringValue":"hi"},
                                              "count":{"integerValue":"1152921504606846976"}}})")
                      .object());
    }
}

// A masked patch touches only the named paths: personId is named but not supplied, so it is
// removed, while the unnamed field keeps its value.
TEST_F(FirestoreClientTest, PatchWithMaskChangesOnlyTheNamedFields)
{
    backend.putDocument(user, QStringLiteral("interactions"), QStringLiteral("N1"),
                        QJsonDocument::fromJson(R"({"summary":{"stringValue":"old"},
                                                    "personId":{"stringValue":"P"},
                                                    "keep":{"booleanValue":true}})")
                            .object());
    runTask(client->patchDocument(
        QStringLiteral("interactions"), QStringLiteral("N1"), {{"summary", PlainValue("new")}},
        QStringList{QStringLiteral("summary"), QStringLiteral("personId")}, false));
    EXPECT_EQ(
        backend.document(user, QStringLiteral("interactions"), QStringLiteral("N1")),
        QJsonDocument::fromJson(R"({"summary":{"stringValue":"new"},"keep":{"booleanValue":true}})")
            .object());
}

// Left to itself Firestore would make a new document of the masked fields alone.
TEST_F(FirestoreClientTest, AMaskedPatchOfAMissingDocumentFailsAndCreatesNothing)
{
    // The exists=true precondition sent with a mask turns a patch of a missing document into a 404
    // NOT_FOUND, and nothing is created.
    const auto missing = failureOf<FirestoreError>(
        client->patchDocument(QStringLiteral("commitments"), QStringLiteral("gone"),
                              {{"status", PlainValue("done")}}, QStringList{"status"}, false));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind(), FirestoreError::Kind::Http);
    EXPECT_EQ(missing->status(), 404);
    EXPECT_TRUE(missing->isNotFound());
    EXPECT_FALSE(backend.document(user, QStringLiteral("commitments"), QStringLiteral("gone")));
}

TEST_F(FirestoreClientTest, PatchAnsweredWithNoContentSucceeds)
{
    // An empty 204 answer counts as success, not as a bad response.
    backend.scriptFault(1, FakeFault::answer(204, ""));
    runTask(client->patchDocument(QStringLiteral("interactions"), QStringLiteral("X"), {},
                                  std::nullopt, false));
    EXPECT_EQ(backend.requestCount(), 1);
}

// NaN and infinity, even nested in a map inside a list, raise JsonError while the body is built,
// so nothing is sent.
TEST_F(FirestoreClientTest, NonFiniteNumbersAreRefusedBeforeSending)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    for (double v : values) {
        const PlainValue::Map fields{
            {"deep",
             PlainValue(PlainValue::List{PlainValue(PlainValue::Map{{"x", PlainValue(v)}})})}};
        EXPECT_TRUE(failureOf<JsonError>(client->patchDocument(
            QStringLiteral("interactions"), QStringLiteral("X"), fields, std::nullopt, false)));
    }
    EXPECT_EQ(backend.requestCount(), 0);
}

// createDocumentIfAbsent sends exists=false and returns true when it creates the document. It
// returns false when the document exists, leaving the stored fields unchanged. An "already exists"
// message, in any case, is taken as existing under 400 or 409, but a 409 without it is an Http
// error and a 403 stays Denied.
TEST_F(FirestoreClientTest, CreateIfAbsentTreatsAlreadyExistsAsDone)
{
    const PlainValue::Map fields{{"summary", PlainValue("call")}};
    EXPECT_TRUE(runTask(client->createDocumentIfAbsent(QStringLiteral("interactions"),
                                                       QStringLiteral("mac_1"), fields)));
    EXPECT_EQ(backend.requests().back().encodedQuery(), "currentDocument.exists=false");
    EXPECT_FALSE(runTask(client->createDocumentIfAbsent(QStringLiteral("interactions"),
                                                        QStringLiteral("mac_1"),
                                                        {{"summary", PlainValue("changed")}})));
    EXPECT_EQ(backend.document(user, QStringLiteral("interactions"), QStringLiteral("mac_1")),
              textField(QStringLiteral("summary"), QStringLiteral("call")));

    struct Case {
        int status;
        const char* message;
        std::optional<FirestoreError::Kind> error; // none: reported as existing
    };
    const Case cases[] = {
        {409, "Document ALREADY EXISTS: x", std::nullopt},
        {400, "already exists", std::nullopt},
        {409, "conflict", FirestoreError::Kind::Http},
        {403, "already exists", FirestoreError::Kind::Denied},
    };
    for (const Case& c : cases) {
        backend.scriptFault(backend.requestCount() + 1,
                            FakeFault::answer(c.status, errorBody(c.message)));
        auto task = client->createDocumentIfAbsent(QStringLiteral("interactions"),
                                                   QStringLiteral("mac_2"), fields);
        if (!c.error) {
            EXPECT_FALSE(runTask(std::move(task))) << c.message;
            continue;
        }
        const auto error = failureOf<FirestoreError>(std::move(task));
        ASSERT_TRUE(error) << c.message;
        EXPECT_EQ(error->kind(), *c.error) << c.message;
    }
}

// Ids Firestore would refuse fail locally as Network "bad URL" errors, whether used as document
// ids or as collection names, with no request sent. They are: a slash, "." or "..", empty, wrapped
// in double underscores, or over 1500 UTF-8 bytes.
TEST_F(FirestoreClientTest, IdsFirestoreWouldRefuseAreRefusedUnsent)
{
    const QString refused[] = {
        QStringLiteral("a/b"),  QStringLiteral("../people"), QString(),
        QStringLiteral("."),    QStringLiteral(".."),        QStringLiteral("__x__"),
        QStringLiteral("____"), QString(751, QChar(0xE9)), // 1502 bytes of UTF-8
    };
    for (const QString& id : refused) {
        const auto error = failureOf<FirestoreError>(
            client->createDocumentIfAbsent(QStringLiteral("interactions"), id, {}));
        ASSERT_TRUE(error) << id.toStdString();
        EXPECT_EQ(error->kind(), FirestoreError::Kind::Network);
        EXPECT_TRUE(error->message().startsWith(QLatin1String("bad URL"))) << error->what();
        const auto asCollection = failureOf<FirestoreError>(client->listDocuments(id));
        ASSERT_TRUE(asCollection);
        EXPECT_EQ(asCollection->kind(), FirestoreError::Kind::Network);
    }
    EXPECT_EQ(backend.requestCount(), 0);
}

// Accepted ids are sent as one percent-encoded path segment and stored under the original id.
// Reserved characters are escaped, non-ASCII is sent as UTF-8, and leading or inner underscores
// and dots are kept. Exactly 1500 bytes is still accepted.
TEST_F(FirestoreClientTest, AcceptedIdsTravelAsOneEncodedSegment)
{
    struct Case {
        QString id;
        QByteArray encoded;
    };
    const Case cases[] = {
        {QStringLiteral("a b?c#d%e&f+g"), "a%20b%3Fc%23d%25e%26f%2Bg"},
        {QStringLiteral("_x_"), "_x_"},
        {QStringLiteral("..."), "..."},
        {QStringLiteral("__x"), "__x"},
        {QStringLiteral("mac_9F3A-11"), "mac_9F3A-11"},
        {QStringLiteral("é"), "%C3%A9"},
        {QString(1500, u'x'), QByteArray(1500, 'x')},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(
            runTask(client->createDocumentIfAbsent(QStringLiteral("interactions"), c.id, {})));
        EXPECT_TRUE(backend.requests().back().encodedPath().endsWith("/interactions/" + c.encoded));
        EXPECT_TRUE(backend.document(user, QStringLiteral("interactions"), c.id))
            << c.encoded.constData();
    }
}

// FIRESTORE_EMULATOR_HOST, read when defaultBaseUrl runs, turns the base into plain http on that
// host, and it is unset at once. The default project matches the one in the listing paths above.
TEST_F(FirestoreClientTest, EmulatorVariableSetsThePlainHttpBase)
{
    qputenv("FIRESTORE_EMULATOR_HOST", QStringLiteral("127.0.0.1:%1").arg(backend.port()).toUtf8());
    const QUrl base = FirestoreClient::defaultBaseUrl();
    qunsetenv("FIRESTORE_EMULATOR_HOST");
    EXPECT_EQ(base, backend.baseUrl());
    EXPECT_EQ(FirestoreClient::defaultProject(), QStringLiteral("ringlore"));
    FirestoreClient emulated(*auth, network, base);
    backend.putDocument(user, QStringLiteral("people"), QStringLiteral("A"), {});
    EXPECT_EQ(runTask(emulated.listDocuments(QStringLiteral("people"))).size(), 1u);
}
