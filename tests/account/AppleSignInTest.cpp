/*
 * Tests Apple sign-in. The first tests check the index drawing behind the nonce, the nonce's
 * length and alphabet, and the SHA-256 hex form. The middle tests use a fake authorizer to check
 * that the system sheet gets the hashed nonce while the result keeps the raw one, and how each way
 * the sheet ends maps to a failure kind. The last test, built on AccountFixture, has the account
 * client sign in against the fake backend with the token and raw nonce.
 */
#include "account/AppleSignIn.h"

#include "account/AccountFixture.h"
#include "account/Failure.h"
#include "account/SignInCrypto.h"
#include "fakes/FakeAppleAuthorizer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <deque>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// The alphabet has 64 characters and no 'W', and the nonce test checks both facts.
const QString nonceAlphabet =
    QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._");

// Hands out the scripted draws in order and counts them.
struct ScriptedDraws {
    std::deque<quint64> values;
    int taken = 0;
    // The returned draw captures this, so the ScriptedDraws must outlive every use of it. Each
    // call takes the next scripted value.
    RandomDraw draw()
    {
        return [this] {
            ++taken;
            const quint64 v = values.front();
            values.pop_front();
            return v;
        };
    }
};

AppleAuthorization credential(std::optional<QByteArray> token, std::optional<QString> email,
                              bool isAppleId = true)
{
    AppleAuthorization a;
    a.credential = {isAppleId, std::move(token), std::move(email)};
    return a;
}

AppleAuthorization error(int code, const QString& description)
{
    AppleAuthorization a;
    a.error = AppleAuthorization::Error{code, description};
    return a;
}

} // namespace

// The 64 cases trace as follows: 0xFC… has top six bits 63, 0x03FF… has top bits 0, and 0x04… has
// top bits 1.
TEST(UniformIndex, TakesTheTopBitsAndRedrawsOnlyTheValuesThatWouldRepeat)
{
    // 64 divides 2^64: each index is the draw's top six bits and no draw is refused.
    ScriptedDraws d64{{0, 0xFC00000000000000, 0x03FFFFFFFFFFFFFF, 0x0400000000000000}};
    const RandomDraw draw64 = d64.draw();
    EXPECT_EQ(uniformIndex(64, draw64), 0);
    EXPECT_EQ(uniformIndex(64, draw64), 63);
    EXPECT_EQ(uniformIndex(64, draw64), 0);
    EXPECT_EQ(uniformIndex(64, draw64), 1);
    EXPECT_EQ(d64.taken, 4);

    // 2^64 mod 66 = 16: a draw whose product leaves fewer than 16 in the low half is drawn
    // again, so every index covers the same number of draws.
    ScriptedDraws d66{{0, 0xFFFFFFFFFFFFFFFF, 279496122328932600, 279496122328932601}};
    const RandomDraw draw66 = d66.draw();
    EXPECT_EQ(uniformIndex(66, draw66), 65);
    EXPECT_EQ(d66.taken, 2);
    EXPECT_EQ(uniformIndex(66, draw66), 0); // low half 2^64 - 16: kept
    EXPECT_EQ(uniformIndex(66, draw66), 1); // wraps to a low half of 50: kept
    EXPECT_EQ(d66.taken, 4);
}

TEST(AppleSignIn, TheNonceHas32CharactersOfItsAlphabetAndIsFreshEachTime)
{
    ASSERT_EQ(nonceAlphabet.size(), 64);
    const QString a = AppleSignIn::randomNonce(32);
    const QString b = AppleSignIn::randomNonce(32);
    EXPECT_EQ(a.size(), 32);
    // With 64^32 possible nonces, two equal draws would point to a broken random source, not
    // chance.
    EXPECT_NE(a, b);
    for (const QChar c : a + b)
        EXPECT_TRUE(nonceAlphabet.contains(c)) << QString(c).toStdString();
    EXPECT_FALSE((a + b).contains(u'W'));
}

TEST(AppleSignIn, HashesToLowerCaseHexSha256OfTheUtf8Bytes)
{
    EXPECT_EQ(AppleSignIn::sha256(QStringLiteral("abc")),
              u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(AppleSignIn::sha256(QString()),
              u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(AppleSignIn::sha256(QStringLiteral("é")),
              u"4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
}

TEST(AppleSignIn, TheSheetGetsTheHashedNonceAndTheResultTheRawOne)
{
    FakeAppleAuthorizer sheet;
    sheet.answer = credential("header.payload.sig", QStringLiteral("a@example.org"));
    AppleSignIn apple(sheet);
    EXPECT_TRUE(apple.isAvailable());

    const AppleSignIn::Identity identity = runTask(apple.identityToken());
    ASSERT_EQ(sheet.requests.size(), 1u);
    // The sheet sees only the hash; the caller keeps the raw nonce to send with the token.
    EXPECT_EQ(sheet.requests[0].scopes, (QStringList{"email", "fullName"}));
    EXPECT_EQ(identity.nonce.size(), 32);
    EXPECT_EQ(sheet.requests[0].nonce, AppleSignIn::sha256(identity.nonce));
    EXPECT_EQ(identity.token, u"header.payload.sig");
    EXPECT_EQ(identity.email, u"a@example.org");

    runTask(apple.identityToken());
    // A second request uses a new nonce, so its hash differs.
    EXPECT_NE(sheet.requests[1].nonce, sheet.requests[0].nonce);
}

TEST(AppleSignIn, EachWayTheSheetEndsGivesItsFailure)
{
    using Kind = AppleSignIn::Failure::Kind;
    const struct {
        const char* name;
        AppleAuthorization answer;
        Kind kind;
        QString description;
    } cases[] = {
        {"closed by the user", error(1001, "The operation was cancelled."), Kind::Cancelled, {}},
        {"other error", error(1000, "Unknown."), Kind::Failed, "Unknown."},
        {"failed request", error(1004, "Failed."), Kind::Failed, "Failed."},
        {"not an Apple ID", credential("t", std::nullopt, false), Kind::NoIdentityToken, {}},
        {"no token", credential(std::nullopt, std::nullopt), Kind::NoIdentityToken, {}},
        {"token not UTF-8",
         credential(QByteArray("\xff\xfe"), std::nullopt),
         Kind::NoIdentityToken,
         {}},
    };
    for (const auto& c : cases) {
        FakeAppleAuthorizer sheet;
        sheet.answer = c.answer;
        AppleSignIn apple(sheet);
        const auto failure = failureOf<AppleSignIn::Failure>(apple.identityToken());
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->kind(), c.kind) << c.name;
        EXPECT_EQ(failure->description(), c.description) << c.name;
    }
}

TEST(AppleSignIn, WithoutTheEntitlementItIsNotOffered)
{
    UnentitledAppleAuthorizer system;
    AppleSignIn apple(system);
    EXPECT_FALSE(apple.isAvailable());
    // An unentitled authorizer reports unavailable, and asking anyway fails rather than opening a
    // sheet.
    const auto failure = failureOf<AppleSignIn::Failure>(apple.identityToken());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), AppleSignIn::Failure::Kind::Failed);
}

using AppleHandOff = AccountFixture;

// The identity service gets the token with the raw nonce, whose hash the sheet was given.
TEST_F(AppleHandOff, TheAccountClientSignsInWithTheTokenAndTheRawNonce)
{
    // The fake backend accepts this token from the apple.com provider as user-a.
    backend.addIdpToken(QStringLiteral("apple.com"), QStringLiteral("apple-identity"),
                        QStringLiteral("user-a"));
    FakeAppleAuthorizer sheet;
    sheet.answer = credential("apple-identity", std::nullopt);
    AppleSignIn apple(sheet);
    const auto client = makeClient();

    const AppleSignIn::Identity identity = runTask(apple.identityToken());
    runTask(client->signInWithApple(identity.token, identity.email, identity.nonce));

    ASSERT_TRUE(client->tokens());
    EXPECT_EQ(client->tokens()->localId, u"user-a");
    // No email came with the credential, and the test expects the account's stored email to read
    // "Apple ID".
    EXPECT_EQ(settings.stringValue(AuthClient::accountEmailKey), u"Apple ID");
    const QJsonObject body = QJsonDocument::fromJson(backend.requests().back().body).object();
    // The backend's last request carries the sign-in fields as a URL-encoded postBody string
    // inside the JSON body. The nonce is read from there and must be the raw one.
    const QUrlQuery postBody(body.value(QLatin1String("postBody")).toString());
    EXPECT_EQ(postBody.queryItemValue(QStringLiteral("nonce")), identity.nonce);
    EXPECT_EQ(AppleSignIn::sha256(identity.nonce), sheet.requests[0].nonce);
}
