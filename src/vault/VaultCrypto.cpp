#include "vault/VaultCrypto.h"

#include "argon2id/Argon2id.h"
#include "argon2id/Argon2idError.h"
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
    QString trimmed = passphrase.trimmed();
    const bool accepted = characterCount(trimmed) >= minPassphraseLength &&
                          characterCount(passphrase) <= maxPassphraseLength;
    cleanse(trimmed);
    return accepted;
}

// The integer part of a JSON number, saturated to the 64-bit range (NaN gives 0).
std::int64_t saturatedInteger(double value)
{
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
    cleanse(utf8);
    return bytes;
}

// The normalised recovery key as the UTF-8 bytes its key is derived from.
SecureBytes normalizedKeyBytes(const QString& typed)
{
    QString normalized = VaultCrypto::normalizeRecoveryKey(typed);
    SecureBytes bytes = utf8Bytes(normalized);
    cleanse(normalized);
    return bytes;
}

// The secret of a backup: the passphrase as typed, or the normalised recovery key.
SecureBytes backupSecret(const QString& secret, bool isRecovery)
{
    return isRecovery ? normalizedKeyBytes(secret) : utf8Bytes(secret);
}

} // namespace

VaultCrypto::VaultCrypto(CryptoBackend& backend) : m_backend(backend) {}

NewVaultKeys VaultCrypto::createKeyring(const QString& passphrase, const VaultKdfParams& kdf) const
{
    if (!isAcceptedPassphrase(passphrase))
        throw VaultAuthError();
    SecureBytes masterKey = randomBytes(CryptoBackend::keyLength);
    QString recoveryKey = generateRecoveryKey();
    const QByteArray passphraseSalt = toByteArray(randomBytes(saltLength));
    const QByteArray recoverySalt = toByteArray(randomBytes(saltLength));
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
    key.reserve(recoveryKeyLength + recoveryKeyLength / recoveryGroupLength - 1);
    for (qsizetype i = 0; i < recoveryKeyLength; ++i) {
        std::uint64_t draw = 0;
        for (std::size_t b = 0; b < sizeof draw; ++b)
            draw = (draw << 8) | random[i * sizeof draw + b];
        if (i > 0 && i % recoveryGroupLength == 0)
            key += u'-';
        key += QLatin1Char(recoveryAlphabet[draw >> 59]);
    }
    return key;
}

QString VaultCrypto::normalizeRecoveryKey(const QString& text)
{
    QString upper = text.toUpper();
    QString normalized;
    normalized.reserve(upper.size());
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
    const QByteArray nonce = toByteArray(randomBytes(nonceLength));
    return {nonce, AesGcm(key).seal(bytesOf(nonce), bytes)};
}

SecureBytes VaultCrypto::open(const SealedBox& box, ByteView key) const
{
    if (box.nonce.size() != qsizetype(nonceLength) ||
        box.cipherText.size() < qsizetype(CryptoBackend::tagLength))
        throw VaultAuthError();
    const ByteView sealed = bytesOf(box.cipherText);
    const std::size_t textLength = sealed.size() - CryptoBackend::tagLength;
    SecureBytes plaintext;
    try {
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
    return QString::fromLatin1(RecordCipher(m_backend, key).sealText(plaintext));
}

QString VaultCrypto::openString(const QString& sealedText, ByteView key) const
{
    const std::optional<SealedBox> box = readSealedText(sealedText.toUtf8());
    if (!box)
        throw VaultAuthError();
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
    if (!kdf.isObject() || !passphraseSalt || !recoverySalt || !byPassphrase || !byRecovery)
        throw VaultAuthError();
    return {decodeKdf(kdf.toObject()), *passphraseSalt, *recoverySalt, *byPassphrase, *byRecovery};
}

QString VaultCrypto::makeBackupEnvelope(const QString& payload, const QString& secret,
                                        bool isRecovery, std::int64_t memoryKiB,
                                        std::int64_t iterations, std::int64_t parallelism) const
{
    const QByteArray salt = toByteArray(randomBytes(saltLength));
    const SecureBytes key =
        deriveKek(backupSecret(secret, isRecovery), salt, {memoryKiB, iterations, parallelism});
    const SecureBytes plaintext = utf8Bytes(payload);
    const QJsonObject envelope{
        {QStringLiteral("format"), backupFormat},
        {QStringLiteral("v"), 1},
        {QStringLiteral("kdf"), kdfObject(memoryKiB, iterations, parallelism)},
        {QStringLiteral("salt"), Base64::encode(salt)},
        {QStringLiteral("box"), boxObject(seal(plaintext, key))},
    };
    return QString::fromUtf8(VaultJson::compact(envelope));
}

QString VaultCrypto::openBackupEnvelope(const QString& envelope, const QString& secret,
                                        bool isRecovery) const
{
    const auto refuse = [](const char* why) {
        qCWarning(lcVault, "The backup did not open: %s", why);
        return VaultAuthError();
    };
    const std::optional<QJsonObject> object = VaultJson::parseObject(envelope.toUtf8());
    if (!object)
        throw refuse("it is not a JSON object");
    const QJsonValue format = object->value(QLatin1StringView("format"));
    if (!format.isString() || format.toString() != backupFormat)
        throw refuse("it is not of the rlvault format");
    const QJsonValue version = object->value(QLatin1StringView("v"));
    if (!version.isDouble() || version.toDouble() != 1.0)
        throw refuse("its format version is not 1");
    const QJsonValue kdf = object->value(QLatin1StringView("kdf"));
    const std::optional<QByteArray> salt = base64Member(*object, QLatin1StringView("salt"));
    const std::optional<SealedBox> box = boxMember(*object, QLatin1StringView("box"));
    if (!kdf.isObject() || !salt || !box)
        throw refuse("its kdf, salt or box is missing or damaged");
    const VaultKdfParams cost = decodeKdf(kdf.toObject());
    try {
        const SecureBytes key = deriveKek(backupSecret(secret, isRecovery), *salt, cost);
        return RecordCipher::openedText(open(*box, key));
    } catch (const VaultAuthError&) {
        if (!cost.isAccepted() || salt->size() != qsizetype(saltLength))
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
    m_backend.randomBytes(bytes);
    return bytes;
}

} // namespace ringlore
