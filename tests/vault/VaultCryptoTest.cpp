/*
 * Tests VaultCrypto's keyring creation, unwrapping by passphrase or recovery key, KDF range
 * checks, Argon2id key derivation, AES-GCM sealing and opening of byte boxes and their JSON text
 * form, keyring encoding and lenient decoding, and recovery key generation and normalisation.
 * createKeyring returns a master key, a display recovery key and a keyring that wraps the master
 * key twice. The unwrap methods derive a key-encryption key from the secret and the salt, then
 * open the matching box. Tests swap in scripted or failing random backends to get fixed output or
 * to force CryptoError. Bad secrets, bad parameters and damaged data are expected to surface as
 * VaultAuthError.
 */
#include "vault/VaultCrypto.h"

#include "argon2id/Argon2id.h"
#include "fakes/RandomBackends.h"
#include "vault/Base64.h"
#include "vault/VaultAuthError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace ringlore;

namespace {

// Cheap parameters inside the accepted range, so the tests do not spend 64 MiB per key.
const VaultKdfParams cheap{64, 1, 1};

// Each int is narrowed to char, so values above 127 such as 0xC3 become that raw byte; the tests
// use this to build invalid UTF-8.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Converts a key so that EXPECT_EQ can compare two keys as QByteArray values.
QByteArray toQByteArray(const SecureBytes& key)
{
    return toByteArray(key);
}

// Text that is not JSON, or not an object, yields an empty object, so later member checks fail
// instead of crashing.
QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The Compact form has no whitespace, the same shape the stored texts are checked to have.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A different fill gives a different 32-byte AES-256 key, which the tests use to make wrong-key
// cases.
SecureBytes key32(std::uint8_t fill)
{
    return SecureBytes(32, fill);
}

} // namespace

TEST(VaultCryptoTest, KeyringOpensWithPassphraseAndEveryFormOfTheRecoveryKey)
{
    const VaultCrypto crypto;
    // The surrounding spaces belong to the passphrase; WrongSecretsFail shows that the trimmed
    // spelling is refused.
    const NewVaultKeys made = crypto.createKeyring(QStringLiteral(" secret words "), cheap);
    ASSERT_EQ(made.masterKey.size(), 32u);
    // Eight dash-joined groups of four characters from A–Z and 2–7: 32 characters at 5 bits each,
    // so 160 bits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([A-Z2-7]{4}-){7}[A-Z2-7]{4}$"))
                    .match(made.recoveryKey)
                    .hasMatch())
        << made.recoveryKey.toStdString();
    EXPECT_EQ(made.keyring.kdf, cheap);
    EXPECT_EQ(made.keyring.passphraseSalt.size(), 16);
    EXPECT_EQ(made.keyring.recoverySalt.size(), 16);
    // Each box gets its own salt and its own nonce, so the two wraps never share derivation input
    // or a nonce.
    EXPECT_NE(made.keyring.passphraseSalt, made.keyring.recoverySalt);
    EXPECT_NE(made.keyring.vmkByPassphrase.nonce, made.keyring.vmkByRecovery.nonce);

    const QByteArray master = toQByteArray(made.masterKey);
    EXPECT_EQ(
        toQByteArray(crypto.unwrapWithPassphrase(made.keyring, QStringLiteral(" secret words "))),
        master);
    // Lowercase, spaces in place of dashes, no separators and leading blanks must all normalise to
    // the same key text.
    QString lower = made.recoveryKey.toLower();
    QString spaced = made.recoveryKey;
    spaced.replace(u'-', u' ');
    QString bare = made.recoveryKey;
    bare.remove(u'-');
    for (const QString& typed :
         {made.recoveryKey, lower, spaced, bare, QStringLiteral("  ") + lower}) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(toQByteArray(crypto.unwrapWithRecoveryKey(made.keyring, typed)), master);
    }
}

TEST(VaultCryptoTest, WrongSecretsFail)
{
    const VaultCrypto crypto;
    const NewVaultKeys made = crypto.createKeyring(QStringLiteral(" secret words "), cheap);
    // The passphrase is used exactly as typed: the trimmed form is another passphrase.
    for (const QString& wrong : {QStringLiteral("secret words"), QStringLiteral(" Secret words "),
                                 QStringLiteral(" secret words  ")})
        EXPECT_THROW(crypto.unwrapWithPassphrase(made.keyring, wrong), VaultAuthError);
    // As a recovery key, " secret words " normalises to "SECRETWORDS". That derives a different
    // KEK, so the box's tag check fails.
    EXPECT_THROW(crypto.unwrapWithRecoveryKey(made.keyring, QStringLiteral(" secret words ")),
                 VaultAuthError);
    // A digit typed for a look-alike letter is dropped, so the key comes out too short.
    QString misread = made.recoveryKey;
    misread[0] = u'0';
    EXPECT_THROW(crypto.unwrapWithRecoveryKey(made.keyring, misread), VaultAuthError);
    // The passphrase box does not open with the recovery key's derivation and vice versa.
    EXPECT_THROW(crypto.unwrapWithPassphrase(made.keyring, made.recoveryKey), VaultAuthError);
}

// Records are sealed with AES-256, so a keyring that wraps a key of another size is damaged,
// even though its box opens.
TEST(VaultCryptoTest, WrappedKeyOfAnotherSizeIsRefused)
{
    const VaultCrypto crypto;
    const QByteArray salt(16, 's');
    // Both boxes are built by hand with one shared salt, to reach the size check after a box
    // opens.
    const SecureBytes passphraseKek =
        VaultCrypto::deriveKek(QStringLiteral("passphrase"), salt, cheap);
    // "ABCD" is already in normalised form, so typing "abcd" at the unwrap below derives this same
    // KEK.
    const SecureBytes recoveryKek = VaultCrypto::deriveKek(QStringLiteral("ABCD"), salt, cheap);
    // Only exactly 32 bytes is accepted: an empty key, a 16-byte AES-128 key, and keys one byte
    // short or long are all refused.
    for (std::size_t size : {0, 16, 31, 33}) {
        SCOPED_TRACE(size);
        const SecureBytes wrapped(size, 1);
        const VaultKeyring keyring{cheap, salt, salt, crypto.seal(wrapped, passphraseKek),
                                   crypto.seal(wrapped, recoveryKek)};
        EXPECT_THROW(crypto.unwrapWithPassphrase(keyring, QStringLiteral("passphrase")),
                     VaultAuthError);
        EXPECT_THROW(crypto.unwrapWithRecoveryKey(keyring, QStringLiteral("abcd")), VaultAuthError);
    }
}

TEST(VaultCryptoTest, PassphraseLengthRules)
{
    // Five of these make 20 UTF-16 units, or 10 code points, and are still refused. So the lower
    // bound counts user-perceived characters.
    const QString thumb =
        QStringLiteral("\U0001F44D\U0001F3FD"); // one character, four UTF-16 units
    struct Case {
        const char* what;
        QString passphrase;
        bool accepted;
    };
    // Trimming happens before the lower bound: "   abcde   " counts as 5 and is refused. The upper
    // bound counts the untrimmed text: 1020 x's plus 5 spaces is 1025 and is refused, even though
    // the trimmed 1020 would pass.
    const Case cases[] = {
        {"5 characters inside spaces", QStringLiteral("   abcde   "), false},
        {"6 characters", QStringLiteral("abcdef"), true},
        {"6 characters after trimming a newline", QStringLiteral("\nabcdef\t"), true},
        {"1024 characters", QString(1024, u'x'), true},
        {"1025 characters", QString(1025, u'x'), false},
        {"1025 characters of which the trimmed part is long",
         QString(1020, u'x') + QString(5, u' '), false},
        {"5 emoji with modifiers", thumb.repeated(5), false},
        {"6 emoji with modifiers", thumb.repeated(6), true},
        {"1024 emoji with modifiers", thumb.repeated(1024), true},
        {"empty", QString(), false},
    };
    const VaultCrypto crypto;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.accepted)
            EXPECT_NO_THROW(crypto.createKeyring(c.passphrase, cheap));
        else
            EXPECT_THROW(crypto.createKeyring(c.passphrase, cheap), VaultAuthError);
    }
}

TEST(VaultCryptoTest, KdfRangesAreCheckedForEveryDerivation)
{
    struct Case {
        VaultKdfParams kdf;
        bool accepted;
    };
    // The table implies these ranges: parallelism 1–4, iterations 1–3, memory at most 65536 KiB
    // and at least 8 KiB per lane. So 31 KiB with 4 lanes fails where 32 passes. Negative values
    // and int64 max fail too.
    const Case cases[] = {
        {{64, 1, 5}, false},   {{64, 0, 1}, false},
        {{64, 4, 1}, false},   {{65537, 1, 1}, false},
        {{31, 1, 4}, false},   {{7, 1, 1}, false},
        {{-64, 1, 1}, false},  {{64, 1, -1}, false},
        {{32, 1, 4}, true},    {{8, 3, 1}, true},
        {{65536, 1, 4}, true}, {{64, 1, std::numeric_limits<std::int64_t>::max()}, false},
    };
    const QByteArray salt(16, 's');
    const VaultCrypto crypto;
    // A valid keyring whose kdf is overwritten below, so the range check is also shown to run on
    // unwrapping a stored keyring, not only on creation.
    const NewVaultKeys made = crypto.createKeyring(QStringLiteral("passphrase"), cheap);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kdf.memoryKiB << "/" << c.kdf.iterations << "/" << c.kdf.parallelism);
        EXPECT_EQ(c.kdf.isAccepted(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(VaultCrypto::deriveKek(QStringLiteral("pw"), salt, c.kdf).size(), 32u);
            continue;
        }
        // A refused parameter set must fail in every path that derives: bare derivation, keyring
        // creation, and unwrapping with the stored kdf.
        EXPECT_THROW(VaultCrypto::deriveKek(QStringLiteral("pw"), salt, c.kdf), VaultAuthError);
        EXPECT_THROW(crypto.createKeyring(QStringLiteral("passphrase"), c.kdf), VaultAuthError);
        VaultKeyring keyring = made.keyring;
        keyring.kdf = c.kdf;
        EXPECT_THROW(crypto.unwrapWithPassphrase(keyring, QStringLiteral("passphrase")),
                     VaultAuthError);
    }
    // The salt must be exactly 16 bytes: one byte more or less, and the empty salt, are all
    // refused.
    for (int saltLength : {0, 8, 15, 17, 32})
        EXPECT_THROW(
            VaultCrypto::deriveKek(QStringLiteral("pw"), QByteArray(saltLength, 's'), cheap),
            VaultAuthError)
            << saltLength;
}

TEST(VaultCryptoTest, KekIsArgon2idOfTheUtf8SecretAsTyped)
{
    const QByteArray salt("somesaltsomesalt");
    // The UTF-8 encoding of "päss", where ä (U+00E4) is the two bytes C3 A4.
    const QByteArray utf8("p\xc3\xa4ss");
    // Reference value: Argon2id over the raw UTF-8 bytes with 64 KiB, 1 pass, 1 lane and a 32-byte
    // tag, the same as cheap.
    const Argon2id::Tag expected = Argon2id::hash(bytesOf(utf8), bytesOf(salt), 64, 1, 1, 32);
    const SecureBytes kek = VaultCrypto::deriveKek(QStringLiteral("p\u00e4ss"), salt, cheap);
    EXPECT_TRUE(std::equal(kek.begin(), kek.end(), expected.begin(), expected.end()));
    // No Unicode normalisation: the decomposed spelling is another secret.
    EXPECT_NE(kek, VaultCrypto::deriveKek(QStringLiteral("pa\u0308ss"), salt, cheap));
}

TEST(VaultCryptoTest, SealMatchesAesGcmKnownAnswer)
{
    // AES-256-GCM with a zero key and nonce over 16 zero bytes (the GCM paper's test case 14):
    // the box holds the ciphertext followed by the tag.
    test::ScriptedRandomBackend zeros([](std::size_t) { return std::uint8_t(0); });
    // The scripted backend returns only zero bytes, so the nonce comes out all zero and the output
    // is fixed.
    const VaultCrypto crypto(zeros);
    const SealedBox box = crypto.seal(SecureBytes(16, 0), key32(0));
    EXPECT_EQ(box.nonce, QByteArray(12, 0));
    // 32 bytes in total: the 16-byte ciphertext, then the 16-byte tag.
    EXPECT_EQ(box.cipherText.toHex(),
              "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
}

TEST(VaultCryptoTest, OpenRefusesMalformedAndTamperedBoxes)
{
    const VaultCrypto crypto;
    const SecureBytes key = key32(7);
    const QByteArray plain("attack at dawn");
    const SealedBox box = crypto.seal(bytesOf(plain), key);
    EXPECT_EQ(box.nonce.size(), 12);
    // Sealing adds exactly one 16-byte tag; the 12-byte nonce is stored separately.
    EXPECT_EQ(box.cipherText.size(), plain.size() + 16);
    EXPECT_EQ(toByteArray(crypto.open(box, key)), plain);

    auto flipped = [](QByteArray data, qsizetype at) {
        data[at] = char(data[at] ^ 1);
        return data;
    };
    // Short and long nonces, ciphertexts shorter than a tag or empty, a flipped bit in the nonce,
    // in the first byte or in the final tag byte, and one byte cut off the end. Each must throw
    // rather than return plaintext.
    const SealedBox bad[] = {
        {box.nonce.left(11), box.cipherText},
        {box.nonce + 'x', box.cipherText},
        {box.nonce, box.cipherText.left(15)},
        {box.nonce, QByteArray()},
        {flipped(box.nonce, 0), box.cipherText},
        {box.nonce, flipped(box.cipherText, 0)},
        {box.nonce, flipped(box.cipherText, box.cipherText.size() - 1)},
        {box.nonce, box.cipherText.left(box.cipherText.size() - 1)},
    };
    for (const SealedBox& b : bad)
        EXPECT_THROW(crypto.open(b, key), VaultAuthError);
    EXPECT_THROW(crypto.open(box, key32(8)), VaultAuthError);
    // A 16-byte key is refused when opening with VaultAuthError, while sealing under one throws
    // CryptoError (see the last test).
    EXPECT_THROW(crypto.open(box, SecureBytes(16, 7)), VaultAuthError);

    // A bare tag is the sealing of nothing.
    const SealedBox empty = crypto.seal({}, key);
    // Empty plaintext still carries its tag, so the ciphertext is 16 bytes and opens to an empty
    // result.
    EXPECT_EQ(empty.cipherText.size(), 16);
    EXPECT_TRUE(crypto.open(empty, key).empty());
}

TEST(VaultCryptoTest, SealedTextRoundTripsAndHasTheStoredForm)
{
    const VaultCrypto crypto;
    const SecureBytes key = key32(3);
    // Covers empty text, JSON full of quotes, backslashes and slashes, a leading byte order mark,
    // and characters outside the BMP.
    const QString texts[] = {
        QString(),
        QStringLiteral("{\"id\":\"A/B\",\"text\":\"quote \\\" and \\\\ slash / newline\\n\"}"),
        QStringLiteral("\uFEFFstarts with a byte order mark"),
        QStringLiteral("emoji \U0001F600 and \u00e9"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString sealed = crypto.sealString(text, key);
        EXPECT_FALSE(sealed.contains(u' '));
        // Any '/' not preceded by a backslash fails, so the Base64 slashes in the stored form must
        // be written as \/.
        EXPECT_FALSE(sealed.contains(QRegularExpression(QStringLiteral("[^\\\\]/"))));
        const QJsonObject object = parse(sealed);
        EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("c"), QStringLiteral("n")}));
        // A 12-byte nonce is 16 Base64 characters.
        EXPECT_EQ(object.value(QStringLiteral("n")).toString().size(), 16);
        EXPECT_EQ(crypto.openString(sealed, key), text);
    }
    const QJsonObject empty = parse(crypto.sealString(QString(), key));
    // Empty text seals to just the 16-byte tag.
    EXPECT_EQ(Base64::decodeStrict(empty.value(QStringLiteral("c")).toString())->size(), 16);
}

TEST(VaultCryptoTest, OpenStringRefusesDamagedTexts)
{
    const VaultCrypto crypto;
    const SecureBytes key = key32(3);
    const QJsonObject good = parse(crypto.sealString(QStringLiteral("hello"), key));
    // Builds variants of a good sealed text with one member set or removed, so each bad case
    // differs in only one way.
    auto with = [&](const char* member, const QJsonValue& value) {
        QJsonObject object = good;
        object.insert(QLatin1String(member), value);
        return compact(object);
    };
    auto without = [&](const char* member) {
        QJsonObject object = good;
        object.remove(QLatin1String(member));
        return compact(object);
    };
    // Covers empty and non-JSON text, an array, a bare string, truncated JSON, missing members,
    // wrong types, a nonce with a trailing newline, and ciphertext with its last Base64 character
    // cut. Each must throw VaultAuthError.
    const QString bad[] = {
        QString(),
        QStringLiteral("not json"),
        QStringLiteral("[1,2]"),
        QStringLiteral("\"n\""),
        compact(good).chopped(1),
        without("n"),
        without("c"),
        with("n", 12),
        with("c", QJsonValue::Null),
        with("n", good.value(QStringLiteral("n")).toString() + QStringLiteral("\n")),
        with("c", good.value(QStringLiteral("c")).toString().chopped(1)),
    };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(crypto.openString(text, key), VaultAuthError);
    }
    // Members may come in any order and unknown ones are ignored.
    EXPECT_EQ(crypto.openString(with("extra", true), key), QStringLiteral("hello"));
}

// Built with seal and Base64 by hand because sealString only takes valid text. The cases are a cut
// two-byte sequence, a 0xFF byte, an overlong NUL (C0 80) and an encoded surrogate (ED A0 80).
// Each opens to an empty QString instead of throwing.
TEST(VaultCryptoTest, PlaintextThatIsNotUtf8OpensAsEmptyText)
{
    const VaultCrypto crypto;
    const SecureBytes key = key32(5);
    const QByteArray invalid[] = {bytes({0xC3}), bytes({'a', 0xFF, 'b'}), bytes({0xC0, 0x80}),
                                  bytes({0xED, 0xA0, 0x80})};
    for (const QByteArray& plain : invalid) {
        const SealedBox box = crypto.seal(bytesOf(plain), key);
        const QString sealed = compact({{QStringLiteral("n"), Base64::encode(box.nonce)},
                                        {QStringLiteral("c"), Base64::encode(box.cipherText)}});
        EXPECT_EQ(crypto.openString(sealed, key), QString()) << plain.toHex().toStdString();
    }
}

TEST(VaultCryptoTest, KeyringTextHasTheStoredFormAndRoundTrips)
{
    const VaultCrypto crypto;
    const NewVaultKeys made = crypto.createKeyring(QStringLiteral("passphrase"), cheap);
    const QString text = VaultCrypto::encodeKeyring(made.keyring);
    EXPECT_FALSE(text.contains(u' '));
    const QJsonObject object = parse(text);
    EXPECT_EQ(object.value(QStringLiteral("v")), QJsonValue(1));
    EXPECT_EQ(object.value(QStringLiteral("kdf")).toObject(),
              (QJsonObject{{QStringLiteral("algo"), QStringLiteral("argon2id")},
                           {QStringLiteral("m"), 64},
                           {QStringLiteral("t"), 1},
                           {QStringLiteral("p"), 1}}));
    // A 16-byte salt is 24 Base64 characters including "==" padding.
    EXPECT_EQ(object.value(QStringLiteral("ps")).toString().size(), 24);
    EXPECT_EQ(object.value(QStringLiteral("rs")).toString().size(), 24);
    for (const char* box : {"wp", "wr"}) {
        const QJsonObject b = object.value(QLatin1String(box)).toObject();
        EXPECT_EQ(b.value(QStringLiteral("n")).toString().size(), 16);
        // 64 Base64 characters are 48 bytes: the 32-byte master key plus its 16-byte tag.
        EXPECT_EQ(b.value(QStringLiteral("c")).toString().size(), 64);
    }
    const VaultKeyring decoded = VaultCrypto::decodeKeyring(text);
    EXPECT_EQ(decoded, made.keyring);
    EXPECT_EQ(toQByteArray(crypto.unwrapWithPassphrase(decoded, QStringLiteral("passphrase"))),
              toQByteArray(made.masterKey));
}

TEST(VaultCryptoTest, KeyringDecodingIsLenientOnlyWhereAllowed)
{
    const VaultCrypto crypto;
    const NewVaultKeys made = crypto.createKeyring(QStringLiteral("passphrase"), cheap);
    const QJsonObject good = parse(VaultCrypto::encodeKeyring(made.keyring));
    auto edited = [&](auto edit) {
        QJsonObject object = good;
        edit(object);
        return compact(object);
    };

    // No "v", another "algo", an empty "kdf": all decode.
    const VaultKeyring noVersion =
        VaultCrypto::decodeKeyring(edited([](QJsonObject& o) { o.remove(QStringLiteral("v")); }));
    EXPECT_EQ(noVersion, made.keyring);
    const VaultKeyring otherAlgo = VaultCrypto::decodeKeyring(edited([](QJsonObject& o) {
        QJsonObject kdf = o.value(QStringLiteral("kdf")).toObject();
        kdf.insert(QStringLiteral("algo"), QStringLiteral("scrypt"));
        o.insert(QStringLiteral("kdf"), kdf);
    }));
    EXPECT_EQ(otherAlgo, made.keyring);
    const VaultKeyring emptyKdf = VaultCrypto::decodeKeyring(
        edited([](QJsonObject& o) { o.insert(QStringLiteral("kdf"), QJsonObject()); }));
    // An empty kdf object falls back to 65536 KiB, 3 iterations and 4 lanes.
    EXPECT_EQ(emptyKdf.kdf, (VaultKdfParams{65536, 3, 4}));

    // A 15-byte salt decodes, but no unwrap can use it.
    const VaultKeyring shortSalt = VaultCrypto::decodeKeyring(edited([](QJsonObject& o) {
        o.insert(QStringLiteral("ps"), Base64::encode(QByteArray(15, 's')));
    }));
    // The decoder does not check salt length; the unwrap below is where the 16-byte rule refuses
    // it.
    EXPECT_EQ(shortSalt.passphraseSalt.size(), 15);
    EXPECT_THROW(crypto.unwrapWithPassphrase(shortSalt, QStringLiteral("passphrase")),
                 VaultAuthError);

    // Unlike an empty kdf, a missing one is refused, as are a kdf that is not an object, a salt
    // that is not Base64, missing salts or boxes, a box that is not an object, and a box whose
    // nonce is a number.
    const QString bad[] = {
        QString(),
        QStringLiteral("[]"),
        edited([](QJsonObject& o) { o.remove(QStringLiteral("kdf")); }),
        edited([](QJsonObject& o) { o.insert(QStringLiteral("kdf"), 5); }),
        edited(
            [](QJsonObject& o) { o.insert(QStringLiteral("ps"), QStringLiteral("not base64!")); }),
        edited([](QJsonObject& o) { o.remove(QStringLiteral("rs")); }),
        edited([](QJsonObject& o) { o.insert(QStringLiteral("wp"), QStringLiteral("box")); }),
        edited([](QJsonObject& o) { o.remove(QStringLiteral("wr")); }),
        edited([](QJsonObject& o) {
            QJsonObject wr = o.value(QStringLiteral("wr")).toObject();
            wr.insert(QStringLiteral("n"), 1);
            o.insert(QStringLiteral("wr"), wr);
        }),
    };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(VaultCrypto::decodeKeyring(text), VaultAuthError);
    }
}

TEST(VaultCryptoTest, DecodeKdfTakesIntegerPartsAndDefaults)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        QJsonObject object;
        VaultKdfParams expected;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // Numbers are cut toward zero, so 2.5 gives 2 and -0.5 gives 0 rather than the default. Values
    // that are not numbers fall back to the defaults one by one. Values beyond int64, including
    // 9.3e18 and infinities, are clamped to int64 max or min.
    const Case cases[] = {
        {"integers", {{"m", 1024}, {"t", 2}, {"p", 1}}, {1024, 2, 1}},
        {"fractions are cut", {{"m", 1024.9}, {"t", 2.5}, {"p", -0.5}}, {1024, 2, 0}},
        {"missing", {}, {65536, 3, 4}},
        {"other types", {{"m", "1024"}, {"t", true}, {"p", QJsonValue::Null}}, {65536, 3, 4}},
        {"arrays and objects", {{"m", QJsonArray{1}}, {"t", QJsonObject{}}}, {65536, 3, 4}},
        {"beyond 64 bits", {{"m", 1e300}, {"t", -1e300}, {"p", 9.3e18}}, {max, min, max}},
        {"infinities", {{"m", inf}, {"t", -inf}, {"p", 4}}, {max, min, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VaultKdfParams kdf = VaultCrypto::decodeKdf(c.object);
        EXPECT_EQ(kdf, c.expected);
    }
    // Saturated values are refused before any derivation.
    EXPECT_THROW(VaultCrypto::deriveKek(QStringLiteral("pw"), QByteArray(16, 's'),
                                        VaultCrypto::decodeKdf({{"m", 1e300}})),
                 VaultAuthError);
}

TEST(VaultCryptoTest, RecoveryKeyUsesTheTopFiveBitsOfEachDraw)
{
    // Draw k starts with the byte k << 3, so its top five bits are k.
    test::ScriptedRandomBackend counting([](std::size_t position) {
        // Each draw is eight bytes in the scripted stream. The first byte of draw k is k << 3 and
        // the rest are 0xFF, so draw 0 gives 'A', 25 gives 'Z', 26 gives '2' and 31 gives '7', and
        // the filler bits never change the character.
        return std::uint8_t(position % 8 == 0 ? (position / 8) << 3 : 0xFF);
    });
    EXPECT_EQ(VaultCrypto(counting).generateRecoveryKey(),
              QStringLiteral("ABCD-EFGH-IJKL-MNOP-QRST-UVWX-YZ23-4567"));
}

TEST(VaultCryptoTest, NormalizeRecoveryKey)
{
    struct Case {
        QString typed, normalized;
    };
    // Digits 0, 1, 8 and 9 and punctuation are dropped. ß uppercases to SS and is kept. é and
    // Cyrillic А are dropped because they are not in A–Z or 2–7.
    const Case cases[] = {
        {QStringLiteral("abcd-efgh"), QStringLiteral("ABCDEFGH")},
        {QStringLiteral(" ab cd\tef\n"), QStringLiteral("ABCDEF")},
        {QStringLiteral("a0b1c8d9"), QStringLiteral("ABCD")},
        {QStringLiteral("x.y,z!2?7"), QStringLiteral("XYZ27")},
        {QStringLiteral("stra\u00dfe"), QStringLiteral("STRASSE")},
        {QStringLiteral("\u00e9\u0410"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VaultCrypto::normalizeRecoveryKey(c.typed), c.normalized)
            << c.typed.toStdString();
}

// Every operation that needs randomness (salts, nonces, recovery key) must pass on the backend's
// CryptoError. open draws nothing, so it still works with the failing backend.
TEST(VaultCryptoTest, FailingRandomGeneratorFailsTheOperation)
{
    test::FailingRandomBackend failing;
    const VaultCrypto crypto(failing);
    EXPECT_THROW(crypto.createKeyring(QStringLiteral("passphrase"), cheap), CryptoError);
    EXPECT_THROW(crypto.generateRecoveryKey(), CryptoError);
    EXPECT_THROW(crypto.seal({}, key32(1)), CryptoError);
    EXPECT_THROW(crypto.sealString(QStringLiteral("x"), key32(1)), CryptoError);
    // Opening needs no randomness.
    const VaultCrypto working;
    const SealedBox box = working.seal(bytesOf(QByteArray("x")), key32(1));
    EXPECT_EQ(toByteArray(crypto.open(box, key32(1))), QByteArray("x"));
}

TEST(VaultCryptoTest, SealingUnderAKeyOfTheWrongSizeFails)
{
    const VaultCrypto crypto;
    // A wrong key size on sealing is a CryptoError, not a VaultAuthError, because no stored data
    // is involved.
    EXPECT_THROW(crypto.seal({}, SecureBytes(16, 1)), CryptoError);
}
