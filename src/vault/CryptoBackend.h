#pragma once

#include "vault/SecureBytes.h"

#include <QByteArray>
#include <optional>
#include <stdexcept>

namespace ringlore {

// The system's cipher or random generator failed; sealing and key creation pass it on.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The primitives the vault takes from the system's crypto library: secure random bytes and
// AES-256-GCM without associated data.
class CryptoBackend {
public:
    static constexpr std::size_t keyLength = 32;
    static constexpr std::size_t tagLength = 16;

    // OpenSSL's libcrypto.
    static CryptoBackend& system();

    virtual ~CryptoBackend() = default;

    // Fills `out` from the secure random generator; throws CryptoError when it cannot.
    virtual void randomBytes(std::span<std::uint8_t> out) = 0;
    // The ciphertext followed by the 16-byte tag; throws CryptoError when the cipher fails.
    virtual QByteArray sealAesGcm(ByteView key, ByteView nonce, ByteView plaintext) = 0;
    // The plaintext, or nothing when the key, nonce or tag do not authenticate the bytes.
    virtual std::optional<SecureBytes> openAesGcm(ByteView key, ByteView nonce, ByteView cipherText,
                                                  ByteView tag) = 0;
};

class OpenSslBackend : public CryptoBackend {
public:
    void randomBytes(std::span<std::uint8_t> out) override;
    QByteArray sealAesGcm(ByteView key, ByteView nonce, ByteView plaintext) override;
    std::optional<SecureBytes> openAesGcm(ByteView key, ByteView nonce, ByteView cipherText,
                                          ByteView tag) override;
};

} // namespace ringlore
