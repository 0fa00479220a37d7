#include "vault/CryptoBackend.h"

#include <climits>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace ringlore {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool fitsInt(std::size_t size)
{
    return size <= std::size_t(INT_MAX);
}

// A context set up for AES-256-GCM with the key and nonce, or null when OpenSSL refuses.
CipherContext gcmContext(bool encrypt, ByteView key, ByteView nonce)
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || key.size() != CryptoBackend::keyLength || nonce.empty() ||
        !fitsInt(nonce.size()))
        return CipherContext(nullptr, &EVP_CIPHER_CTX_free);
    const bool ready =
        EVP_CipherInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) ==
            1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) ==
            1 &&
        EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data(), encrypt) == 1;
    if (!ready)
        return CipherContext(nullptr, &EVP_CIPHER_CTX_free);
    return context;
}

} // namespace

CryptoBackend& CryptoBackend::system()
{
    static OpenSslBackend backend;
    return backend;
}

void OpenSslBackend::randomBytes(std::span<std::uint8_t> out)
{
    if (!fitsInt(out.size()) || RAND_bytes(out.data(), int(out.size())) != 1)
        throw CryptoError("the secure random generator failed");
}

QByteArray OpenSslBackend::sealAesGcm(ByteView key, ByteView nonce, ByteView plaintext)
{
    const CipherContext context = gcmContext(true, key, nonce);
    if (!context || !fitsInt(plaintext.size() + tagLength))
        throw CryptoError("AES-GCM could not be set up");
    QByteArray sealed(qsizetype(plaintext.size() + tagLength), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    int written = 0;
    int finalWritten = 0;
    const bool ok =
        (plaintext.empty() || EVP_EncryptUpdate(context.get(), out, &written, plaintext.data(),
                                                int(plaintext.size())) == 1) &&
        EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagLength),
                            out + plaintext.size()) == 1;
    if (!ok)
        throw CryptoError("AES-GCM sealing failed");
    return sealed;
}

std::optional<SecureBytes> OpenSslBackend::openAesGcm(ByteView key, ByteView nonce,
                                                      ByteView cipherText, ByteView tag)
{
    const CipherContext context = gcmContext(false, key, nonce);
    if (!context || tag.size() != tagLength || !fitsInt(cipherText.size()))
        return std::nullopt;
    SecureBytes plaintext(cipherText.size());
    int written = 0;
    int finalWritten = 0;
    const bool ok =
        (cipherText.empty() || EVP_DecryptUpdate(context.get(), plaintext.data(), &written,
                                                 cipherText.data(), int(cipherText.size())) == 1) &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagLength),
                            const_cast<std::uint8_t*>(tag.data())) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &finalWritten) == 1;
    if (!ok)
        return std::nullopt;
    return plaintext;
}

} // namespace ringlore
