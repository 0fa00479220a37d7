/*
 * Wraps OpenSSL's libcrypto for the vault: the process-wide random generator behind
 * CryptoBackend::system(), and an AES-256-GCM object that keys one cipher context once and reuses
 * it. Each seal or open first calls start to give that context a new nonce and direction. It then
 * runs update, final and the tag control in the order GCM needs: on encryption the tag is read
 * after the final step, and on decryption it is set before the final step, which is where it is
 * checked. The in-place forms pass one buffer as both input and output, growing it for the tag
 * before sealing and shrinking it after opening.
 */
#include "vault/CryptoBackend.h"

#include <climits>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ringlore {

namespace {

// OpenSSL takes lengths as int, so a larger size would not survive the int casts below; callers
// refuse it first.
bool fitsInt(std::size_t size)
{
    return size <= std::size_t(INT_MAX);
}

} // namespace

CryptoBackend& CryptoBackend::system()
{
    // A function-local static, made on the first call and the same object for the rest of the
    // program.
    static OpenSslBackend backend;
    return backend;
}

void OpenSslBackend::randomBytes(std::span<std::uint8_t> out)
{
    // Only a return of 1 counts as success; a size beyond INT_MAX is treated as the same failure.
    if (!fitsInt(out.size()) || RAND_bytes(out.data(), int(out.size())) != 1)
        throw CryptoError("the secure random generator failed");
}

AesGcm::AesGcm(ByteView key) : m_context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free)
{
    // The key schedule is set once; each message then sets only its nonce. Freeing the
    // context wipes the schedule.
    if (!m_context || key.size() != CryptoBackend::keyLength ||
        EVP_CipherInit_ex(m_context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr, 1) != 1)
        throw CryptoError("AES-GCM could not be set up");
}

AesGcm::~AesGcm() = default;

bool AesGcm::start(ByteView nonce, bool encrypt)
{
    // GCM's default nonce length is the 12 bytes every vault nonce has.
    return nonce.size() == CryptoBackend::nonceLength &&
           EVP_CipherInit_ex(m_context.get(), nullptr, nullptr, nullptr, nonce.data(),
                             encrypt ? 1 : 0) == 1;
}

bool AesGcm::encrypt(ByteView nonce, ByteView plaintext, std::uint8_t* out)
{
    // The check covers the whole output, the plaintext length plus the 16 tag bytes.
    if (!start(nonce, true) || !fitsInt(plaintext.size() + CryptoBackend::tagLength))
        return false;
    int written = 0;
    int finalWritten = 0;
    // The update is skipped for an empty plaintext, so an empty message still yields a 16-byte
    // tag. GCM writes nothing at the final step, so the tag lands at out + plaintext.size(): for 5
    // plaintext bytes, bytes 0–4 hold the ciphertext and bytes 5–20 the tag.
    return (plaintext.empty() || EVP_EncryptUpdate(m_context.get(), out, &written, plaintext.data(),
                                                   int(plaintext.size())) == 1) &&
           EVP_EncryptFinal_ex(m_context.get(), out + written, &finalWritten) == 1 &&
           EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_GET_TAG, int(CryptoBackend::tagLength),
                               out + plaintext.size()) == 1;
}

bool AesGcm::decrypt(ByteView nonce, ByteView cipherText, ByteView tag, std::uint8_t* out)
{
    if (tag.size() != CryptoBackend::tagLength || !fitsInt(cipherText.size()) ||
        !start(nonce, false))
        return false;
    int written = 0;
    int finalWritten = 0;
    // The expected tag must be set before DecryptFinal, which compares it. By then `out` already
    // holds the decrypted bytes; only the return value tells whether they authenticated.
    return (cipherText.empty() ||
            EVP_DecryptUpdate(m_context.get(), out, &written, cipherText.data(),
                              int(cipherText.size())) == 1) &&
           EVP_CIPHER_CTX_ctrl(m_context.get(), EVP_CTRL_GCM_SET_TAG, int(CryptoBackend::tagLength),
                               const_cast<std::uint8_t*>(tag.data())) == 1 &&
           EVP_DecryptFinal_ex(m_context.get(), out + written, &finalWritten) == 1;
}

QByteArray AesGcm::seal(ByteView nonce, ByteView plaintext)
{
    // Left uninitialised because encrypt writes every byte: the ciphertext and then the tag.
    QByteArray sealed(qsizetype(plaintext.size() + CryptoBackend::tagLength), Qt::Uninitialized);
    if (!encrypt(nonce, plaintext, reinterpret_cast<std::uint8_t*>(sealed.data())))
        throw CryptoError("AES-GCM sealing failed");
    return sealed;
}

void AesGcm::sealInPlace(ByteView nonce, SecureBytes& text)
{
    const std::size_t length = text.size();
    // Grown first so the tag has room. The view is taken after the resize, so it points at the
    // buffer as it now stands.
    text.resize(length + CryptoBackend::tagLength);
    if (!encrypt(nonce, ByteView(text).first(length), text.data()))
        throw CryptoError("AES-GCM sealing failed");
}

bool AesGcm::open(ByteView nonce, ByteView cipherText, ByteView tag, SecureBytes& out)
{
    // Sized before decrypting; on failure it keeps this size and whatever was written into it.
    out.resize(cipherText.size());
    return decrypt(nonce, cipherText, tag, out.data());
}

bool AesGcm::openInPlace(ByteView nonce, SecureBytes& sealed)
{
    // Fewer than 16 bytes cannot hold a tag.
    if (sealed.size() < CryptoBackend::tagLength)
        return false;
    // For 26 sealed bytes the length is 10: bytes 0–9 are the ciphertext and bytes 10–25 the tag.
    const std::size_t length = sealed.size() - CryptoBackend::tagLength;
    const ByteView all(sealed);
    if (!decrypt(nonce, all.first(length), all.subspan(length), sealed.data()))
        return false;
    // Shrunk only on success, which drops the tag; on failure the buffer keeps its full sealed
    // size.
    sealed.resize(length);
    return true;
}

} // namespace ringlore
