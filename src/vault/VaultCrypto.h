#pragma once

#include "vault/CryptoBackend.h"
#include "vault/SealedBox.h"
#include "vault/SecureBytes.h"
#include "vault/VaultKdfParams.h"
#include "vault/VaultKeyring.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <string_view>

namespace ringlore {

// What a new vault starts from: the keyring to store, the recovery key to show once (in
// groups) and the master key to keep while the vault is unlocked.
struct NewVaultKeys {
    VaultKeyring keyring;
    QString recoveryKey;
    SecureBytes masterKey;
};

// The vault's key hierarchy: a random master key sealed with AES-256-GCM under two keys
// derived with Argon2id, from the passphrase and from the recovery key, and the JSON texts
// of the keyring and of sealed records. Holds no state beyond the crypto backend, whose
// random generator and cipher it uses; every call runs synchronously on the caller's thread.
//
// Failures: VaultAuthError for every wrong secret, damaged value or out-of-range parameter;
// CryptoError (random generator or cipher) passes through from sealing and key creation.
class VaultCrypto {
public:
    static constexpr std::string_view recoveryAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    static constexpr qsizetype recoveryKeyLength = 32;
    static constexpr std::size_t nonceLength = CryptoBackend::nonceLength;
    static constexpr std::size_t saltLength = 16;

    explicit VaultCrypto(CryptoBackend& backend = CryptoBackend::system());

    // A new master key, recovery key, salts and keyring. Throws VaultAuthError when the
    // passphrase, trimmed, has fewer than 6 characters or, untrimmed, more than 1024, or when
    // kdf is out of range.
    NewVaultKeys createKeyring(const QString& passphrase, const VaultKdfParams& kdf) const;
    SecureBytes unwrapWithPassphrase(const VaultKeyring& keyring, const QString& passphrase) const;
    // Accepts the recovery key in any form normalizeRecoveryKey reads.
    SecureBytes unwrapWithRecoveryKey(const VaultKeyring& keyring,
                                      const QString& recoveryKey) const;

    // 32 characters of the alphabet in 8 groups of 4 joined by "-".
    QString generateRecoveryKey() const;
    // Upper case, then only the alphabet's characters, in order.
    static QString normalizeRecoveryKey(const QString& text);

    // Argon2id over the UTF-8 bytes of the secret as given. Throws VaultAuthError unless kdf
    // is accepted and the salt has 16 bytes.
    static SecureBytes deriveKek(const QString& secret, const QByteArray& salt,
                                 const VaultKdfParams& kdf);
    // The same over the secret's UTF-8 bytes.
    static SecureBytes deriveKek(ByteView secretUtf8, const QByteArray& salt,
                                 const VaultKdfParams& kdf);

    SealedBox seal(ByteView bytes, ByteView key) const;
    SecureBytes open(const SealedBox& box, ByteView key) const;
    // The compact JSON object {"n": nonce, "c": ciphertext and tag}, both Base64.
    QString sealString(const QString& text, ByteView key) const;
    // Plaintext that is not valid UTF-8 comes back as the empty text.
    QString openString(const QString& sealedText, ByteView key) const;
    // The box of a sealed text (UTF-8), read as any JSON reader reads it: members in any
    // order, unknown ones ignored. Nothing when it is not one.
    static std::optional<SealedBox> readSealedText(const QByteArray& utf8);

    // {"algo": "argon2id", "m", "t", "p"}.
    static QJsonObject kdfObject(std::int64_t memoryKiB, std::int64_t iterations,
                                 std::int64_t parallelism);
    // Never fails: a missing or non-numeric member takes the default; values are not
    // range-checked here, and a number beyond the 64-bit range saturates so that the check
    // before every derivation refuses it.
    static VaultKdfParams decodeKdf(const QJsonObject& object);
    static QString encodeKeyring(const VaultKeyring& keyring);
    static VaultKeyring decodeKeyring(const QString& text);

    // A backup file's bytes: the payload (UTF-8 JSON) sealed where it stands under the key
    // derived from the secret (the normalised recovery key when isRecovery) with a fresh salt
    // and the given cost, then Base64-encoded once into the compact envelope
    // {"box", "format": "rlvault", "kdf", "salt", "v": 1}. Throws VaultAuthError when the
    // cost is out of range.
    QByteArray makeBackupEnvelope(SecureBytes payload, const QString& secret, bool isRecovery,
                                  std::int64_t memoryKiB, std::int64_t iterations,
                                  std::int64_t parallelism) const;
    // The payload of a backup file's bytes, as sealed (whether it is UTF-8 JSON is for its
    // reader to find). The file's bytes are let go once the box is decoded, and the box is
    // opened where it stands. Throws VaultAuthError for every failure: not an envelope of
    // strict UTF-8 JSON, another format or version, a member missing or mistyped, a cost out
    // of range, a wrong secret, altered bytes; members may come in any order, unknown ones are
    // ignored, and the format and version are checked before any key derivation.
    SecureBytes openBackupEnvelope(QByteArray envelope, const QString& secret,
                                   bool isRecovery) const;

private:
    SecureBytes randomBytes(std::size_t count) const;

    CryptoBackend& m_backend;
};

} // namespace ringlore
