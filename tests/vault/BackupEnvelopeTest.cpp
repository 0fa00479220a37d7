/*
 * Tests the backup envelope that VaultCrypto makes and opens. It is a compact JSON object holding
 * format, version, a kdf cost (memory, passes, lanes), a salt and a box of nonce and ciphertext.
 * The box seals the payload under a key derived from the secret. The fixture makes envelopes at a
 * low cost to keep derivation fast and opens them back to text. The tests cover the exact member
 * layout, how the typed secret is matched in passphrase and recovery-key modes, and the accepted
 * cost range. Any malformed, altered or non-UTF-8 input must fail with the single VaultAuthError,
 * while unknown members are ignored.
 */
#include "fakes/RandomBackends.h"
#include "support/BackupPayloads.h"
#include "vault/Base64.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultCrypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// A known text, compared after each round trip; its UTF-8 length also fixes the expected
// ciphertext length.
const QString payload = QStringLiteral("{\"collections\":{\"private_notes\":[{\"id\":\"a/b\"}]}}");
// The trailing space is part of the secret, so trimming it or adding another must break opening.
const QString secret = QStringLiteral("backup secret ");

// Gives an empty object for input that is not a JSON object; the tests parse only envelopes they
// made.
QJsonObject parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Compact form, like the envelopes the crypto writes, so an edited envelope has no stray
// whitespace.
QByteArray write(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class BackupEnvelopeTest : public testing::Test {
protected:
    QByteArray makeEnvelope(const QString& secretText = secret, bool isRecovery = false) const
    {
        // Cost 64 memory, 1 pass, 1 lane keeps each key derivation cheap across the many cases.
        return crypto.makeBackupEnvelope(payloadBytes(payload), secretText, isRecovery, 64, 1, 1);
    }

    QString opened(const QByteArray& envelope, const QString& secretText = secret,
                   bool isRecovery = false) const
    {
        return payloadText(crypto.openBackupEnvelope(envelope, secretText, isRecovery));
    }

    VaultCrypto crypto;
};

} // namespace

TEST_F(BackupEnvelopeTest, EnvelopeHasExactlyTheMembersInCompactJson)
{
    const QByteArray envelope = makeEnvelope();
    EXPECT_FALSE(envelope.contains(' '));
    EXPECT_FALSE(envelope.contains('\n'));
    const QJsonObject object = parse(envelope);
    EXPECT_EQ(object.keys(),
              (QStringList{QStringLiteral("box"), QStringLiteral("format"), QStringLiteral("kdf"),
                           QStringLiteral("salt"), QStringLiteral("v")}));
    EXPECT_EQ(object.value(QStringLiteral("format")), QJsonValue(QStringLiteral("rlvault")));
    EXPECT_EQ(object.value(QStringLiteral("v")), QJsonValue(1));
    EXPECT_EQ(object.value(QStringLiteral("kdf")).toObject(), VaultCrypto::kdfObject(64, 1, 1));
    // The salt is 16 bytes and the nonce 12, and the ciphertext is 16 bytes longer than the UTF-8
    // payload.
    EXPECT_EQ(Base64::decodeStrict(object.value(QStringLiteral("salt")).toString())->size(), 16);
    const QJsonObject box = object.value(QStringLiteral("box")).toObject();
    EXPECT_EQ(box.keys(), (QStringList{QStringLiteral("c"), QStringLiteral("n")}));
    EXPECT_EQ(Base64::decodeStrict(box.value(QStringLiteral("n")).toString())->size(), 12);
    EXPECT_EQ(Base64::decodeStrict(box.value(QStringLiteral("c")).toString())->size(),
              payload.toUtf8().size() + 16);
    // Slashes are escaped as the phone app's writer escapes them.
    EXPECT_EQ(envelope.count('/'), envelope.count("\\/"));
}

TEST_F(BackupEnvelopeTest, OpensWithTheSecretExactlyAsTyped)
{
    const QByteArray first = makeEnvelope();
    const QByteArray second = makeEnvelope();
    EXPECT_NE(first, second); // fresh salt and nonce
    EXPECT_EQ(opened(first), payload);
    EXPECT_EQ(opened(second), payload);
    // Trimmed, lengthened and upper-cased forms all fail, so in passphrase mode the secret is used
    // exactly as typed.
    for (const QString& wrong : {secret.trimmed(), secret + u' ', secret.toUpper()})
        EXPECT_THROW(crypto.openBackupEnvelope(first, wrong, false), VaultAuthError);
    // A passphrase file opened as a recovery key is normalised first, so it fails.
    EXPECT_THROW(crypto.openBackupEnvelope(first, secret, true), VaultAuthError);
}

TEST_F(BackupEnvelopeTest, RecoveryKeyModeAcceptsEveryTypedForm)
{
    // Recovery mode accepts lower case, hyphens removed or hyphens turned into spaces, yet the
    // same key fails in passphrase mode.
    const QString key = crypto.generateRecoveryKey();
    const QByteArray envelope = makeEnvelope(key, true);
    for (const QString& typed :
         {key, key.toLower(), QString(key).remove(u'-'), QString(key).replace(u'-', u' ')})
        EXPECT_EQ(opened(envelope, typed, true), payload);
    EXPECT_THROW(crypto.openBackupEnvelope(envelope, key, false), VaultAuthError);
}

TEST_F(BackupEnvelopeTest, MakingRefusesACostOutOfRange)
{
    // Each triple is memory, passes, lanes. Refused are memory above 65536 or negative, passes
    // outside 1 to 3, lanes outside 1 to 4, and memory under 8 per lane (31 with 4 lanes); 32 with
    // 4 lanes is the edge that passes.
    const std::array<std::int64_t, 3> refused[] = {
        {65537, 1, 1}, {64, 0, 1}, {64, 4, 1}, {64, 1, 0}, {64, 1, 5}, {31, 1, 4}, {-1, 1, 1},
    };
    for (const auto& [m, t, p] : refused)
        EXPECT_THROW(crypto.makeBackupEnvelope(payloadBytes(payload), secret, false, m, t, p),
                     VaultAuthError)
            << m << " " << t << " " << p;
    EXPECT_NO_THROW(crypto.makeBackupEnvelope(payloadBytes(payload), secret, false, 32, 1, 4));
}

// Every departure from the envelope, checked in the order of the format: each is the one
// VaultAuthError, and extra members change nothing.
TEST_F(BackupEnvelopeTest, EveryDepartureIsTheOneAuthError)
{
    using Edit = std::function<void(QJsonObject&)>;
    // Builders for edits to a copy of a good envelope: set or remove a top-level member, set or
    // remove a member of box (Undefined means remove), or replace kdf whole.
    auto member = [](const char* key, QJsonValue value) -> Edit {
        return [key, value](QJsonObject& o) { o.insert(QString::fromUtf8(key), value); };
    };
    auto without = [](const char* key) -> Edit {
        return [key](QJsonObject& o) { o.remove(QString::fromUtf8(key)); };
    };
    auto boxMember = [](const char* key, QJsonValue value) -> Edit {
        return [key, value](QJsonObject& o) {
            // QJsonObject::value returns a copy, so box is taken out, changed and put back.
            QJsonObject box = o.value(QStringLiteral("box")).toObject();
            if (value.isUndefined())
                box.remove(QString::fromUtf8(key));
            else
                box.insert(QString::fromUtf8(key), value);
            o.insert(QStringLiteral("box"), box);
        };
    };
    auto kdf = [](QJsonObject kdfObject) -> Edit {
        return [kdfObject](QJsonObject& o) { o.insert(QStringLiteral("kdf"), kdfObject); };
    };
    // Well-formed Base64 of the wrong length, either side of the 16 bytes a made envelope has, so
    // only the length check can reject them.
    const QString salt8 = Base64::encode(QByteArray(8, 1));
    const QString salt32 = Base64::encode(QByteArray(32, 1));
    // Each case breaks one thing. Other salt and altered ciphertext keep a valid shape and fail
    // only when decrypting, yet throw the same error as shape faults. The 1e300 memory cannot fit
    // a 64-bit integer.
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"format missing", without("format")},
        {"format in capitals", member("format", QStringLiteral("RLVAULT"))},
        {"format a number", member("format", 1)},
        {"version missing", without("v")},
        {"version 2", member("v", 2)},
        {"version a string", member("v", QStringLiteral("1"))},
        {"version not whole", member("v", 1.5)},
        {"kdf missing", without("kdf")},
        {"kdf not an object", member("kdf", QStringLiteral("argon2id"))},
        {"memory too large", kdf(VaultCrypto::kdfObject(131072, 1, 1))},
        {"too many passes", kdf(VaultCrypto::kdfObject(64, 4, 1))},
        {"too many lanes", kdf(VaultCrypto::kdfObject(64, 1, 8))},
        {"memory below 8 per lane", kdf(VaultCrypto::kdfObject(31, 1, 4))},
        {"memory beyond 64 bits",
         kdf({{QStringLiteral("m"), 1e300}, {QStringLiteral("t"), 1}, {QStringLiteral("p"), 1}})},
        {"salt missing", without("salt")},
        {"salt not a string", member("salt", 16)},
        {"salt not Base64", member("salt", QStringLiteral("!!!!"))},
        {"salt of 8 bytes", member("salt", salt8)},
        {"salt of 32 bytes", member("salt", salt32)},
        {"box missing", without("box")},
        {"box not an object", member("box", QStringLiteral("box"))},
        {"nonce missing", boxMember("n", QJsonValue::Undefined)},
        {"nonce not Base64", boxMember("n", QStringLiteral("AAAA AAAA"))},
        {"nonce of 11 bytes", boxMember("n", Base64::encode(QByteArray(11, 0)))},
        {"ciphertext missing", boxMember("c", QJsonValue::Undefined)},
        {"ciphertext of 15 bytes", boxMember("c", Base64::encode(QByteArray(15, 0)))},
        {"ciphertext altered", boxMember("c", Base64::encode(QByteArray(80, 7)))},
        {"other salt", member("salt", Base64::encode(QByteArray(16, 9)))},
    };
    // Parsed once, then each case edits its own copy, so cases cannot affect each other.
    const QJsonObject good = parse(makeEnvelope());
    for (const auto& c : cases) {
        QJsonObject envelope = good;
        c.edit(envelope);
        EXPECT_THROW(crypto.openBackupEnvelope(write(envelope), secret, false), VaultAuthError)
            << c.name;
    }
    // Empty input, non-JSON, a JSON array, a bare string and an unclosed object all fail the same
    // way.
    for (const char* text : {"", "not json", "[]", "\"rlvault\"", "{\"format\":\"rlvault\""})
        EXPECT_THROW(crypto.openBackupEnvelope(text, secret, false), VaultAuthError) << text;

    // An unknown member at the top level and another inside box must not stop opening.
    QJsonObject extra = good;
    member("comment", QStringLiteral("from the phone"))(extra);
    boxMember("tag", QStringLiteral("unused"))(extra);
    EXPECT_EQ(opened(write(extra)), payload);
}

// What the payload holds is for its reader to check: the envelope gives it back as sealed.
TEST_F(BackupEnvelopeTest, PayloadComesOutAsItWasSealed)
{
    // Sealed by hand: the cipher does not care what the bytes are.
    const QByteArray salt(16, 3);
    // Key derived and box sealed by hand from a fixed salt, so the payload can be bytes that are
    // not valid UTF-8.
    const SecureBytes key = VaultCrypto::deriveKek(secret, salt, {64, 1, 1});
    const QByteArray notUtf8("\xff\xfe", 2);
    const SealedBox box = crypto.seal(bytesOf(notUtf8), key);
    const QJsonObject envelope{
        {QStringLiteral("format"), QStringLiteral("rlvault")},
        {QStringLiteral("v"), 1},
        {QStringLiteral("kdf"), VaultCrypto::kdfObject(64, 1, 1)},
        {QStringLiteral("salt"), Base64::encode(salt)},
        {QStringLiteral("box"), QJsonObject{{QStringLiteral("n"), Base64::encode(box.nonce)},
                                            {QStringLiteral("c"), Base64::encode(box.cipherText)}}},
    };
    // Opening gives back the raw bytes without checking them as text.
    EXPECT_EQ(toByteArray(crypto.openBackupEnvelope(write(envelope), secret, false)), notUtf8);
}

// An empty "kdf" means the full default cost: 65536 KiB, 3 passes, 4 lanes.
TEST_F(BackupEnvelopeTest, EmptyKdfObjectOpensWithTheDefaultCost)
{
    // Made at the default cost, so replacing kdf with an empty object still derives the same key.
    QJsonObject envelope =
        parse(crypto.makeBackupEnvelope(payloadBytes(payload), secret, false, 65536, 3, 4));
    envelope.insert(QStringLiteral("kdf"), QJsonObject());
    EXPECT_EQ(opened(write(envelope)), payload);
}

// The file's bytes are read as they are: strict UTF-8 throughout, an unknown member's value
// included, and nothing before the object.
TEST_F(BackupEnvelopeTest, BytesThatAreNotStrictUtf8AreTheOneAuthError)
{
    const QByteArray good = makeEnvelope();
    // Adds a note member right after the opening brace. The accepted valid note shows that the
    // later failures come from its bytes, not from the extra member.
    auto withNote = [&](const QByteArray& note) {
        return QByteArray(good).insert(1, "\"note\":\"" + note + "\",");
    };
    ASSERT_EQ(opened(withNote("caf\xC3\xA9 \xF0\x9F\x91\x8D")), payload);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"Latin-1", withNote("caf\xE9")},
        {"a lone continuation byte", withNote("\x80")},
        {"an overlong slash", withNote("\xC0\xAF")},
        {"a surrogate", withNote("\xED\xA0\x80")},
        {"beyond U+10FFFF", withNote("\xF4\x90\x80\x80")},
        {"a cut-off sequence", withNote("\xE2\x82")},
        {"a byte order mark first", "\xEF\xBB\xBF" + good},
        {"a stray byte after the object", good + "\xFF"},
    };
    // Bad bytes fail even inside an ignored member's value, and so does anything before or after
    // the object.
    for (const auto& c : cases)
        EXPECT_THROW(crypto.openBackupEnvelope(c.bytes, secret, false), VaultAuthError) << c.name;
}

// The Base64 members are JSON strings: any escape stands for its character, as every JSON
// reader takes it, though the writers escape nothing but slashes.
TEST_F(BackupEnvelopeTest, Base64MembersAreReadThroughTheirEscapes)
{
    // All-ones salt and nonce, whose Base64 is slashes.
    ScriptedRandomBackend ones([](std::size_t) { return std::uint8_t(0xFF); });
    // The all-ones backend makes the salt and nonce encode to runs of slashes, which the writer
    // escapes, giving escapes to rewrite.
    const QByteArray good =
        VaultCrypto(ones).makeBackupEnvelope(payloadBytes(payload), secret, false, 64, 1, 1);
    ASSERT_TRUE(good.contains(R"("n":"\/\/\/\/)")) << good.constData();
    // A bare slash and both cases of the Unicode escape read as the same Base64, so all open. The
    // newline escape puts a character outside the alphabet and fails.
    for (const char* slash : {"/", R"(\u002F)", R"(\u002f)"})
        EXPECT_EQ(opened(QByteArray(good).replace(R"(\/)", slash)), payload) << slash;
    // An escape of a character outside the alphabet.
    EXPECT_THROW(
        crypto.openBackupEnvelope(QByteArray(good).replace(R"(\/)", R"(\n)"), secret, false),
        VaultAuthError);
}
