#pragma once

#include "vault/SecureBytes.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <stdexcept>

struct evp_cipher_ctx_st;

namespace ringlore {

// The system's cipher or random generator failed; sealing and key creation pass it on.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The secure random generator the vault draws keys, salts and nonces from.
class CryptoBackend {
public:
    static constexpr std::size_t keyLength = 32;
    static constexpr std::size_t nonceLength = 12;
    static constexpr std::size_t tagLength = 16;

    // OpenSSL's libcrypto.
    static CryptoBackend& system();

    virtual ~CryptoBackend() = default;

    // Fills `out` from the secure random generator; throws CryptoError when it cannot.
    virtual void randomBytes(std::span<std::uint8_t> out) = 0;
};

class OpenSslBackend : public CryptoBackend {
public:
    void randomBytes(std::span<std::uint8_t> out) override;
};

// AES-256-GCM without associated data under one key, for any number of messages: the cipher
// context and its key schedule are made once and wiped when the object goes. One object
// serves one thread at a time.
class AesGcm {
public:
    // Throws CryptoError when the key is not 32 bytes or OpenSSL refuses it.
    explicit AesGcm(ByteView key);
    ~AesGcm();
    AesGcm(const AesGcm&) = delete;
    AesGcm& operator=(const AesGcm&) = delete;

    // The ciphertext followed by the 16-byte tag; throws CryptoError when the cipher fails or
    // the nonce is not 12 bytes.
    QByteArray seal(ByteView nonce, ByteView plaintext);
    // The same where the text stands: the ciphertext replaces it and the tag follows.
    void sealInPlace(ByteView nonce, SecureBytes& text);
    // Writes the plaintext (as long as the ciphertext) into `out`, resized to it; false when
    // the nonce is not 12 bytes or the key, nonce or tag do not authenticate the bytes.
    bool open(ByteView nonce, ByteView cipherText, ByteView tag, SecureBytes& out);
    // The same where the ciphertext and its tag stand: on success `sealed` is the plaintext.
    bool openInPlace(ByteView nonce, SecureBytes& sealed);

private:
    bool start(ByteView nonce, bool encrypt);
    // Writes the ciphertext and tag, or the plaintext, to `out`, which may be where the input
    // stands; false when the cipher fails or the bytes do not authenticate.
    bool encrypt(ByteView nonce, ByteView plaintext, std::uint8_t* out);
    bool decrypt(ByteView nonce, ByteView cipherText, ByteView tag, std::uint8_t* out);

    std::unique_ptr<evp_cipher_ctx_st, void (*)(evp_cipher_ctx_st*)> m_context;
};

} // namespace ringlore
