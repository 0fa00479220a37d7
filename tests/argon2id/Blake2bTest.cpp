/*
 * Checks the BLAKE2b function against a published digest of "abc", against OpenSSL's BLAKE2b-512
 * for every length from 0 to 400 bytes fed in two pieces, and for a 32-byte output. blake2b takes
 * the output buffer, whose size sets the digest length, and a list of input spans hashed as one
 * message.
 */
#include "argon2id/Blake2b.h"

#include "support/Hex.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <vector>

using namespace ringlore::Argon2id;
using ringlore::test::hex;

namespace {

// OpenSSL's 64-byte digest as the trusted comparison; the length it reports is ignored because the
// output size is fixed.
std::vector<std::uint8_t> openSslBlake2b512(std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> out(64);
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), out.data(), &length, EVP_blake2b512(), nullptr),
              1);
    return out;
}

} // namespace

TEST(Blake2bTest, Rfc7693Vector)
{
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    std::uint8_t out[64];
    blake2b(out, {abc});
    EXPECT_EQ(hex(out), "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
                        "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
}

// Every input length around the block edges, fed whole and split at every eighth byte, gives
// OpenSSL's digest.
TEST(Blake2bTest, MatchesOpenSslAcrossBlockEdgesAndSplits)
{
    // 400 bytes cross the 128-byte block edges at 128, 256 and 384; i * 7 + 3 wraps modulo 256 so
    // the bytes vary.
    std::vector<std::uint8_t> data(400);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (std::size_t length = 0; length <= data.size(); ++length) {
        const std::span<const std::uint8_t> input(data.data(), length);
        const std::vector<std::uint8_t> expected = openSslBlake2b512(input);
        // Splits run from 0 to the length in steps of 8, so one piece may be empty, e.g. length 5
        // tries only split 0.
        for (std::size_t split = 0; split <= length; split += 8) {
            SCOPED_TRACE(testing::Message() << "length " << length << " split " << split);
            std::uint8_t out[64];
            blake2b(out, {input.first(split), input.subspan(split)});
            EXPECT_EQ(hex(out), hex(expected));
        }
    }
}

// The output length is part of the parameter block: a shorter digest is not a prefix.
TEST(Blake2bTest, ShortOutputVector)
{
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    std::uint8_t out[32];
    blake2b(out, {abc});
    EXPECT_EQ(hex(out), "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319");
}
