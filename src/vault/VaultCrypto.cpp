/*
 * Derives keys from secrets and seals and opens with them. A new keyring has a random master key
 * sealed twice, under keys derived with Argon2id from the passphrase and from a generated recovery
 * key, each with its own salt; unwrapping derives one of those keys again and opens its box.
 * Keyrings are written and read through Qt's JSON objects, while a backup envelope is written by
 * hand in the JSON writer's member order and read member by member from its text, so that its
 * large box is Base64-decoded where it stands rather than copied into a JSON value. Every bad
 * secret, damaged value or out-of-range cost becomes VaultAuthError.
 */
#include "vault/VaultCrypto.h"

#include "argon2id/Argon2id.h"
#include "argon2id/Argon2idError.h"
#include "platform/JsonParser.h"
#include "platform/Unicode.h"
#include "vault/Base64.h"
#include "vault/RecordCipher.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultJson.h"
#include "vault/VaultLog.h"

#include <cmath>
#include <limits>

namespace ringlore {

namespace {

constexpr qsizetype minPassphraseLength = 6;
constexpr qsizetype maxPassphraseLength = 1024;
constexpr int recoveryGroupLength = 4;
const QLatin1StringView backupFormat("rlvault");

bool isAcceptedPassphrase(const QString& passphrase)
{
    // The trimmed copy counts toward the minimum, so spaces around a short passphrase do not make
    // it long enough; the maximum counts the text as given.
    QString trimmed = passphrase.trimmed();
    const bool accepted = characterCount(trimmed) >= minPassphraseLength &&
                          characterCount(passphrase) <= maxPassphraseLength;
    // The copy may share the passphrase's characters when nothing was trimmed; cleanse then leaves
    // them to the passphrase.
    cleanse(trimmed);
    return accepted;
}

// The integer part of a JSON number, saturated to the 64-bit range (NaN gives 0).
std::int64_t saturatedInteger(double value)
{
    // 2^63 is exact as a double, so values from 2^63 up saturate to the maximum, and -2^63 itself
    // still converts; 3.9 gives 3, -3.9 gives -3, 1e19 gives the maximum.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return 0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

std::optional<QByteArray> base64Member(const QJsonObject& object, QLatin1StringView key)
{
    // A member that is missing or not a string gives nothing, as does text that is not strict
    // Base64.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return Base64::decodeStrict(value.toString());
}

QJsonObject boxObject(const SealedBox& box)
{
    return {{QStringLiteral("n"), Base64::encode(box.nonce)},
            {QStringLiteral("c"), Base64::encode(box.cipherText)}};
}

// A box object {"n", "c"}; any other member is ignored.
std::optional<SealedBox> boxFrom(const QJsonObject& object)
{
    std::optional<QByteArray> nonce = base64Member(object, QLatin1StringView("n"));
    std::optional<QByteArray> cipherText = base64Member(object, QLatin1StringView("c"));
    // Both the nonce and the ciphertext must be present and decode.
    if (!nonce || !cipherText)
        return std::nullopt;
    return SealedBox{*nonce, *cipherText};
}

std::optional<SealedBox> boxMember(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return boxFrom(value.toObject());
}

SecureBytes utf8Bytes(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    const ByteView view = bytesOf(utf8);
    SecureBytes bytes(view.begin(), view.end());
    // The UTF-8 copy held the secret, so it is overwritten once its bytes are in wiped storage.
    cleanse(utf8);
    return bytes;
}

// The normalised recovery key as the UTF-8 bytes its key is derived from.
SecureBytes normalizedKeyBytes(const QString& typed)
{
    QString normalized = VaultCrypto::normalizeRecoveryKey(typed);
    SecureBytes bytes = utf8Bytes(normalized);
    // The normalised text is as secret as the key, so it is overwritten before it is let go.
    cleanse(normalized);
    return bytes;
}

// The secret of a backup: the passphrase as typed, or the normalised recovery key.
SecureBytes backupSecret(const QString& secret, bool isRecovery)
{
    return isRecovery ? normalizedKeyBytes(secret) : utf8Bytes(secret);
}

// A slash in a JSON string as the phone app's writer escapes it.
constexpr QByteArrayView jsonSlashEscape("\\");

// The value of the last member of that name (the one JSON readers take).
std::optional<QByteArrayView> lastValue(const std::vector<JsonParser::MemberText>& members,
                                        QLatin1StringView name)
{
    // Scanning from the end finds the last of repeated names, matching what a JSON reader keeps.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (JsonParser::nameIs(it->name, name))
            return it->value;
    return std::nullopt;
}

// The same read as a JSON value, for the envelope's small members.
std::optional<QJsonValue> parsedValue(const std::vector<JsonParser::MemberText>& members,
                                      QLatin1StringView name)
{
    const std::optional<QByteArrayView> value = lastValue(members, name);
    return value ? JsonParser::parse(*value) : std::nullopt;
}

// The bytes of a JSON string of strict Base64, decoded where it stands: its escaped slashes
// are read as they are written, and only a string with other escapes is unescaped first.
bool base64Value(std::optional<QByteArrayView> valueText, SecureBytes& out)
{
    if (!valueText || !valueText->startsWith('"'))
        return false;
    // Drops the surrounding quotation marks; the parser gave a whole string value, so both are
    // there.
    const QByteArrayView content = valueText->sliced(1, valueText->size() - 2);
    if (Base64::decodeInto(content, jsonSlashEscape, out))
        return true;
    // Only a string with a backslash can hold other escapes worth undoing; the fully unescaped
    // value is then decoded with no escape.
    return content.contains('\\') &&
           Base64::decodeInto(JsonParser::utf8StringValue(*valueText).value_or(QByteArray()), {},
                              out);
}

// A box object {"n", "c"}; any other member is ignored.
bool boxValue(std::optional<QByteArrayView> valueText, SecureBytes& nonce, SecureBytes& sealed)
{
    std::vector<JsonParser::MemberText> members;
    // The nonce and the ciphertext must both decode; members are read by last occurrence.
    return valueText && JsonParser::memberTexts(*valueText, members) &&
           base64Value(lastValue(members, QLatin1StringView("n")), nonce) &&
           base64Value(lastValue(members, QLatin1StringView("c")), sealed);
}

} // namespace

VaultCrypto::VaultCrypto(CryptoBackend& backend) : m_backend(backend) {}

NewVaultKeys VaultCrypto::createKeyring(const QString& passphrase, const VaultKdfParams& kdf) const
{
    // A rejected passphrase throws before any random bytes or key derivation are spent.
    if (!isAcceptedPassphrase(passphrase))
        throw VaultAuthError();
    SecureBytes masterKey = randomBytes(CryptoBackend::keyLength);
    QString recoveryKey = generateRecoveryKey();
    const QByteArray passphraseSalt = toByteArray(randomBytes(saltLength));
    const QByteArray recoverySalt = toByteArray(randomBytes(saltLength));
    // The passphrase key and the recovery key each get their own salt, so the two derived keys
    // differ even for equal secrets.
    const SecureBytes passphraseKek = deriveKek(utf8Bytes(passphrase), passphraseSalt, kdf);
    const SecureBytes recoveryKek = deriveKek(normalizedKeyBytes(recoveryKey), recoverySalt, kdf);
    VaultKeyring keyring{kdf, passphraseSalt, recoverySalt, seal(masterKey, passphraseKek),
                         seal(masterKey, recoveryKek)};
    return {std::move(keyring), std::move(recoveryKey), std::move(masterKey)};
}

SecureBytes VaultCrypto::unwrapWithPassphrase(const VaultKeyring& keyring,
                                              const QString& passphrase) const
{
    const SecureBytes kek = deriveKek(utf8Bytes(passphrase), keyring.passphraseSalt, keyring.kdf);
    // A wrong passphrase fails inside open, which throws VaultAuthError.
    SecureBytes masterKey = open(keyring.vmkByPassphrase, kek);
    // Only a 256-bit key can seal the records; anything else is a damaged keyring.
    if (masterKey.size() != CryptoBackend::keyLength)
        throw VaultAuthError();
    return masterKey;
}

SecureBytes VaultCrypto::unwrapWithRecoveryKey(const VaultKeyring& keyring,
                                               const QString& recoveryKey) const
{
    const SecureBytes kek =
        deriveKek(normalizedKeyBytes(recoveryKey), keyring.recoverySalt, keyring.kdf);
    SecureBytes masterKey = open(keyring.vmkByRecovery, kek);
    if (masterKey.size() != CryptoBackend::keyLength)
        throw VaultAuthError();
    return masterKey;
}

QString VaultCrypto::generateRecoveryKey() const
{
    // Each character takes the top five bits of a fresh 64-bit draw: uniform, never rejected.
    const SecureBytes random = randomBytes(recoveryKeyLength * sizeof(std::uint64_t));
    // Made in place, so that no earlier, smaller copy of the key is left behind.
    QString key;
    // Room for the characters and one dash between groups: with 8 characters in groups of 4 that
    // is 8 + 2 - 1 = 9.
    key.reserve(recoveryKeyLength + recoveryKeyLength / recoveryGroupLength - 1);
    for (qsizetype i = 0; i < recoveryKeyLength; ++i) {
        std::uint64_t draw = 0;
        for (std::size_t b = 0; b < sizeof draw; ++b)
            draw = (draw << 8) | random[i * sizeof draw + b];
        // A dash goes before every character that starts a group after the first.
        if (i > 0 && i % recoveryGroupLength == 0)
            key += u'-';
        // Shifting by 59 keeps the top five bits, an index from 0 to 31.
        key += QLatin1Char(recoveryAlphabet[draw >> 59]);
    }
    return key;
}

QString VaultCrypto::normalizeRecoveryKey(const QString& text)
{
    QString upper = text.toUpper();
    QString normalized;
    normalized.reserve(upper.size());
    // Case is ignored, and every character outside the alphabet, ASCII or not, is dropped, so
    // separators and spaces typed between groups do not change the key.
    for (QChar c : std::as_const(upper))
        if (c.unicode() < 128 && recoveryAlphabet.find(char(c.unicode())) != std::string_view::npos)
            normalized += c;
    cleanse(upper);
    return normalized;
}

SecureBytes VaultCrypto::deriveKek(const QString& secret, const QByteArray& salt,
                                   const VaultKdfParams& kdf)
{
    return deriveKek(utf8Bytes(secret), salt, kdf);
}

SecureBytes VaultCrypto::deriveKek(ByteView secretUtf8, const QByteArray& salt,
                                   const VaultKdfParams& kdf)
{
    // An unaccepted cost or a salt of the wrong length becomes VaultAuthError, which
    // openBackupEnvelope tells apart from a wrong secret afterwards.
    if (!kdf.isAccepted() || salt.size() != qsizetype(saltLength))
        throw VaultAuthError();
    const Argon2id::Tag tag =
        Argon2id::hash(secretUtf8, bytesOf(salt), static_cast<std::uint32_t>(kdf.memoryKiB),
                       static_cast<std::uint32_t>(kdf.iterations),
                       static_cast<std::uint32_t>(kdf.parallelism), CryptoBackend::keyLength);
    return SecureBytes(tag.begin(), tag.end());
}

SealedBox VaultCrypto::seal(ByteView bytes, ByteView key) const
{
    // A fresh random nonce for every seal, so a key never seals twice under the same nonce.
    const QByteArray nonce = toByteArray(randomBytes(nonceLength));
    return {nonce, AesGcm(key).seal(bytesOf(nonce), bytes)};
}

SecureBytes VaultCrypto::open(const SealedBox& box, ByteView key) const
{
    if (box.nonce.size() != qsizetype(nonceLength) ||
        box.cipherText.size() < qsizetype(CryptoBackend::tagLength))
        throw VaultAuthError();
    const ByteView sealed = bytesOf(box.cipherText);
    // The last tagLength bytes are the tag: a 48-byte ciphertext with a 16-byte tag splits into 32
    // bytes of text and the tag.
    const std::size_t textLength = sealed.size() - CryptoBackend::tagLength;
    SecureBytes plaintext;
    try {
        // A tag that does not match, or a CryptoError from the backend, both end in the
        // VaultAuthError below.
        if (AesGcm(key).open(bytesOf(box.nonce), sealed.first(textLength),
                             sealed.subspan(textLength), plaintext))
            return plaintext;
    } catch (const CryptoError&) {
    }
    throw VaultAuthError();
}

QString VaultCrypto::sealString(const QString& text, ByteView key) const
{
    const SecureBytes plaintext = utf8Bytes(text);
    // The sealed text is Base64 inside ASCII JSON, so Latin-1 decoding reads it unchanged.
    return QString::fromLatin1(RecordCipher(m_backend, key).sealText(plaintext));
}

QString VaultCrypto::openString(const QString& sealedText, ByteView key) const
{
    const std::optional<SealedBox> box = readSealedText(sealedText.toUtf8());
    if (!box)
        throw VaultAuthError();
    // Bytes that open but are not UTF-8 give the empty text rather than an error.
    return RecordCipher::openedText(open(*box, key));
}

std::optional<SealedBox> VaultCrypto::readSealedText(const QByteArray& utf8)
{
    const std::optional<QJsonObject> object = VaultJson::parseObject(utf8);
    return object ? boxFrom(*object) : std::nullopt;
}

QJsonObject VaultCrypto::kdfObject(std::int64_t memoryKiB, std::int64_t iterations,
                                   std::int64_t parallelism)
{
    return {{QStringLiteral("algo"), QStringLiteral("argon2id")},
            {QStringLiteral("m"), qint64(memoryKiB)},
            {QStringLiteral("t"), qint64(iterations)},
            {QStringLiteral("p"), qint64(parallelism)}};
}

VaultKdfParams VaultCrypto::decodeKdf(const QJsonObject& object)
{
    const VaultKdfParams defaults;
    // A member that is missing or not a number takes the default; range checks are left to
    // deriveKek.
    auto member = [&](QLatin1StringView key, std::int64_t fallback) {
        const QJsonValue value = object.value(key);
        return value.isDouble() ? saturatedInteger(value.toDouble()) : fallback;
    };
    return {member(QLatin1StringView("m"), defaults.memoryKiB),
            member(QLatin1StringView("t"), defaults.iterations),
            member(QLatin1StringView("p"), defaults.parallelism)};
}

QString VaultCrypto::encodeKeyring(const VaultKeyring& keyring)
{
    const VaultKdfParams& kdf = keyring.kdf;
    const QJsonObject object{
        {QStringLiteral("v"), 1},
        {QStringLiteral("kdf"), kdfObject(kdf.memoryKiB, kdf.iterations, kdf.parallelism)},
        {QStringLiteral("ps"), Base64::encode(keyring.passphraseSalt)},
        {QStringLiteral("rs"), Base64::encode(keyring.recoverySalt)},
        {QStringLiteral("wp"), boxObject(keyring.vmkByPassphrase)},
        {QStringLiteral("wr"), boxObject(keyring.vmkByRecovery)},
    };
    return QString::fromUtf8(VaultJson::compact(object));
}

VaultKeyring VaultCrypto::decodeKeyring(const QString& text)
{
    const std::optional<QJsonObject> object = VaultJson::parseObject(text.toUtf8());
    if (!object)
        throw VaultAuthError();
    const QJsonValue kdf = object->value(QLatin1StringView("kdf"));
    std::optional<QByteArray> passphraseSalt = base64Member(*object, QLatin1StringView("ps"));
    std::optional<QByteArray> recoverySalt = base64Member(*object, QLatin1StringView("rs"));
    std::optional<SealedBox> byPassphrase = boxMember(*object, QLatin1StringView("wp"));
    std::optional<SealedBox> byRecovery = boxMember(*object, QLatin1StringView("wr"));
    // The kdf object, both salts and both boxes are all required.
    if (!kdf.isObject() || !passphraseSalt || !recoverySalt || !byPassphrase || !byRecovery)
        throw VaultAuthError();
    return {decodeKdf(kdf.toObject()), *passphraseSalt, *recoverySalt, *byPassphrase, *byRecovery};
}

QByteArray VaultCrypto::makeBackupEnvelope(SecureBytes payload, const QString& secret,
                                           bool isRecovery, std::int64_t memoryKiB,
                                           std::int64_t iterations, std::int64_t parallelism) const
{
    const QByteArray salt = toByteArray(randomBytes(saltLength));
    const SecureBytes key =
        deriveKek(backupSecret(secret, isRecovery), salt, {memoryKiB, iterations, parallelism});
    const SecureBytes nonce = randomBytes(nonceLength);
    // Sealing happens in the payload's own storage, which the tag lengthens.
    AesGcm(key).sealInPlace(nonce, payload);
    // The members as the JSON writer orders and escapes them: by name, a backslash before
    // every slash.
    const QByteArray kdf = VaultJson::compact(kdfObject(memoryKiB, iterations, parallelism));
    // Members go in name order (box, format, kdf, salt, v), and c before n inside the box, as the
    // JSON writer orders them.
    QByteArray envelope = "{\"box\":{\"c\":\"";
    Base64::append(envelope, payload, jsonSlashEscape);
    // The sealed payload is let go as soon as its Base64 is in the envelope, so two large copies
    // are not held together.
    payload = SecureBytes();
    envelope += "\",\"n\":\"";
    Base64::append(envelope, nonce, jsonSlashEscape);
    envelope += "\"},\"format\":\"";
    envelope += backupFormat.latin1();
    envelope += "\",\"kdf\":";
    envelope += kdf;
    envelope += ",\"salt\":\"";
    Base64::append(envelope, bytesOf(salt), jsonSlashEscape);
    envelope += "\",\"v\":1}";
    return envelope;
}

SecureBytes VaultCrypto::openBackupEnvelope(QByteArray envelope, const QString& secret,
                                            bool isRecovery) const
{
    const auto refuse = [](const char* why) {
        qCWarning(lcVault, "The backup did not open: %s", why);
        return VaultAuthError();
    };
    std::vector<JsonParser::MemberText> members;
    // Any text that is not a JSON object is refused before anything else is read.
    if (!JsonParser::memberTexts(envelope, members))
        throw refuse("it is not a JSON object");
    const std::optional<QByteArrayView> format = lastValue(members, QLatin1StringView("format"));
    if (!format || JsonParser::stringValue(*format) != backupFormat)
        throw refuse("it is not of the rlvault format");
    const std::optional<QJsonValue> version = parsedValue(members, QLatin1StringView("v"));
    // The version must be a JSON number equal to 1.
    if (!version || !version->isDouble() || version->toDouble() != 1.0)
        throw refuse("its format version is not 1");
    const std::optional<QJsonValue> kdf = parsedValue(members, QLatin1StringView("kdf"));
    SecureBytes salt;
    SecureBytes nonce;
    SecureBytes sealed;
    // The salt, nonce and ciphertext are decoded into their own storage here, because the member
    // views point into the envelope.
    const bool found = kdf && kdf->isObject() &&
                       base64Value(lastValue(members, QLatin1StringView("salt")), salt) &&
                       boxValue(lastValue(members, QLatin1StringView("box")), nonce, sealed);
    // Only the sealed bytes are needed from here on.
    envelope = QByteArray();
    if (!found)
        throw refuse("its kdf, salt or box is missing or damaged");
    const VaultKdfParams cost = decodeKdf(kdf->toObject());
    try {
        const SecureBytes key =
            deriveKek(backupSecret(secret, isRecovery), toByteArray(salt), cost);
        // A nonce of the wrong length fails the same way as a failed open.
        if (nonce.size() != nonceLength || !AesGcm(key).openInPlace(nonce, sealed))
            throw VaultAuthError();
        return sealed;
    } catch (const VaultAuthError&) {
        // deriveKek and a wrong secret both throw VaultAuthError; an out-of-range cost or salt is
        // checked again here only to choose the message.
        if (!cost.isAccepted() || salt.size() != saltLength)
            throw refuse("its key derivation cost or salt is out of range");
        throw refuse(isRecovery ? "a wrong recovery key, or the file was altered"
                                : "a wrong passphrase, or the file was altered");
    } catch (const Argon2idError&) {
        throw refuse("the key derivation failed");
    }
}

SecureBytes VaultCrypto::randomBytes(std::size_t count) const
{
    SecureBytes bytes(count);
    // The backend fills the wiped storage in place, so the random bytes are never held anywhere
    // else.
    m_backend.randomBytes(bytes);
    return bytes;
}

} // namespace ringlore
