/*
 * Supplies the randomness and hashing a sign-in uses: 64-bit draws from OpenSSL's generator, an
 * unbiased index taken from those draws, random text built from an alphabet, and SHA-256 digests.
 */
#include "account/SignInCrypto.h"

#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace ringlore {

quint64 secureRandomDraw()
{
    quint64 value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
        throw std::runtime_error("the secure random generator failed");
    return value;
}

int uniformIndex(int length, const RandomDraw& draw)
{
    using Wide = unsigned __int128;
    const auto n = quint64(length);
    // In unsigned arithmetic 0 - n is 2^64 - n, whose remainder by n is 2^64 mod n; for length 3
    // that is 1, so only a product with low bits 0 is drawn again. length must be at least 1.
    const quint64 threshold = (0 - n) % n; // 2^64 mod n
    for (;;) {
        const Wide product = Wide(draw()) * n;
        if (quint64(product) >= threshold)
            return int(product >> 64);
    }
}

QString randomText(QStringView alphabet, int length, const RandomDraw& draw)
{
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(alphabet[uniformIndex(int(alphabet.size()), draw)]);
    return text;
}

QByteArray sha256(QByteArrayView bytes)
{
    QByteArray digest(SHA256_DIGEST_LENGTH, Qt::Uninitialized);
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), size_t(bytes.size()),
           reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

} // namespace ringlore
