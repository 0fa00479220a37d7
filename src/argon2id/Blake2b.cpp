/*
 * Implements unkeyed BLAKE2b and Argon2's variable-length hash H' on top of it. A Blake2b object
 * keeps up to one 128-byte block in its buffer and compresses a full buffer only when more input
 * arrives, so that finish can always compress the final block with the last-block flag set. The
 * blake2b function is a one-shot wrapper around that object, and blake2bLong chains 64-byte hashes
 * to produce outputs longer than 64 bytes. Every stack copy of state, message words or
 * intermediate digests is wiped before it goes out of scope.
 */
#include "argon2id/Blake2b.h"

#include "argon2id/Bytes.h"
#include "argon2id/WipingAllocator.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace ringlore::Argon2id {

namespace {

constexpr std::uint64_t initVector[8] = {
    0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL, 0xa54ff53a5f1d36f1ULL,
    0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL, 0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL,
};

// Rounds 10 and 11 reuse the schedules of rounds 0 and 1.
constexpr std::uint8_t sigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// n must be between 1 and 63, since n = 0 would shift by 64, which is undefined; callers pass only
// 32, 24, 16 and 63.
constexpr std::uint64_t rotr(std::uint64_t x, int n)
{
    return (x >> n) | (x << (64 - n));
}

// The BLAKE2b G function: it mixes two message words x and y into the four state words at indices
// a, b, c and d.
inline void mix(std::uint64_t* v, int a, int b, int c, int d, std::uint64_t x, std::uint64_t y)
{
    v[a] = v[a] + v[b] + x;
    v[d] = rotr(v[d] ^ v[a], 32);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 24);
    v[a] = v[a] + v[b] + y;
    v[d] = rotr(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = rotr(v[b] ^ v[c], 63);
}

} // namespace

Blake2b::Blake2b(std::size_t outputLength) : m_outputLength(outputLength)
{
    // Only debug builds check this range; finish copies m_outputLength bytes out of a 64-byte
    // digest, so a larger value would read past it.
    assert(outputLength >= 1 && outputLength <= maxOutputLength);
    std::copy(std::begin(initVector), std::end(initVector), m_state);
    // Folds BLAKE2b's parameter block into the first IV word: the digest length in the low byte, a
    // key length of zero, and fanout and depth of one.
    m_state[0] ^= 0x01010000ULL ^ outputLength;
}

Blake2b::~Blake2b()
{
    wipeMemory(m_state, sizeof m_state);
    wipeMemory(m_buffer, sizeof m_buffer);
}

void Blake2b::update(std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        // A full buffer is compressed only once more input shows it is not the last block.
        if (m_buffered == blockLength) {
            compress(m_buffer, false);
            m_buffered = 0;
        }
        // Example: with 100 bytes buffered and 50 arriving, take is 28 and fills the buffer; the
        // next iteration compresses it and buffers the remaining 22.
        const std::size_t take = std::min(blockLength - m_buffered, data.size());
        std::memcpy(m_buffer + m_buffered, data.data(), take);
        m_buffered += take;
        data = data.subspan(take);
    }
}

void Blake2b::updateLe32(std::uint32_t value)
{
    std::uint8_t bytes[4];
    storeLe32(bytes, value);
    update(bytes);
}

void Blake2b::finish(std::span<std::uint8_t> out)
{
    assert(out.size() == m_outputLength);
    // Zero-pads the tail of the last block. With no input at all, m_buffered is 0 and a block of
    // all zeros is compressed as the last one, with a counter of 0.
    std::memset(m_buffer + m_buffered, 0, blockLength - m_buffered);
    compress(m_buffer, true);
    std::uint8_t digest[maxOutputLength];
    for (int i = 0; i < 8; ++i)
        storeLe64(digest + 8 * i, m_state[i]);
    // The full 64-byte state is serialized first and then truncated to the requested length.
    std::memcpy(out.data(), digest, m_outputLength);
    wipeMemory(digest, sizeof digest);
}

void Blake2b::compress(const std::uint8_t* block, bool last)
{
    // The counter counts every byte consumed so far, this block's real bytes included.
    const std::uint64_t consumed = last ? m_buffered : blockLength;
    m_counter[0] += consumed;
    // The 128-bit byte counter: if the low word wrapped around, it now holds less than what was
    // just added, so the carry goes into the high word.
    if (m_counter[0] < consumed)
        ++m_counter[1];

    std::uint64_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = loadLe64(block + 8 * i);
    std::uint64_t v[16];
    for (int i = 0; i < 8; ++i) {
        v[i] = m_state[i];
        v[i + 8] = initVector[i];
    }
    v[12] ^= m_counter[0];
    v[13] ^= m_counter[1];
    // Inverting v[14] is BLAKE2b's marker for the final block.
    if (last)
        v[14] = ~v[14];

    // Twelve rounds, each applying G to the four columns and then the four diagonals of the 4x4
    // state.
    for (const auto& s : sigma) {
        mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
        mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
        mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
        mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
        mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
        mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
        mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
        mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    // Feed-forward: both halves of the working vector are folded back into the chaining state.
    for (int i = 0; i < 8; ++i)
        m_state[i] ^= v[i] ^ v[i + 8];
    wipeMemory(m, sizeof m);
    wipeMemory(v, sizeof v);
}

void blake2b(std::span<std::uint8_t> out,
             std::initializer_list<std::span<const std::uint8_t>> parts)
{
    // The output size must be 1 to 64 bytes, as the constructor asserts.
    Blake2b hasher(out.size());
    for (auto part : parts)
        hasher.update(part);
    hasher.finish(out);
}

void blake2bLong(std::span<std::uint8_t> out,
                 std::initializer_list<std::span<const std::uint8_t>> parts)
{
    // The length prefix is the requested size as a 32-bit little-endian word, in both branches.
    const auto length = static_cast<std::uint32_t>(out.size());
    if (out.size() <= Blake2b::maxOutputLength) {
        Blake2b hasher(out.size());
        hasher.updateLe32(length);
        for (auto part : parts)
            hasher.update(part);
        hasher.finish(out);
        return;
    }
    // V1 over the input, each next V over the previous one; the first 32 bytes of each
    // V1..Vr, then the remaining bytes from one hash of the requested size over Vr.
    constexpr std::size_t half = Blake2b::maxOutputLength / 2;
    // Example: a 1024-byte output gives (1024 + 31) / 32 - 2 = 30 rounds, which write 960 bytes;
    // the final hash then supplies 64 bytes. A 65-byte output gives 1 round, writing 32 bytes,
    // plus a final 33-byte hash.
    const std::size_t rounds = (out.size() + half - 1) / half - 2;
    std::uint8_t v[Blake2b::maxOutputLength];
    {
        Blake2b hasher(sizeof v);
        hasher.updateLe32(length);
        for (auto part : parts)
            hasher.update(part);
        hasher.finish(v);
    }
    std::memcpy(out.data(), v, half);
    std::size_t written = half;
    for (std::size_t k = 1; k < rounds; ++k) {
        // Hashing v into itself works because update copies all 64 input bytes into the hasher's
        // buffer before finish writes v.
        blake2b(v, {v});
        std::memcpy(out.data() + written, v, half);
        written += half;
    }
    // The final hash covers whatever remains, always between 33 and 64 bytes, so it stays within
    // the Blake2b limit.
    blake2b(out.subspan(written), {v});
    wipeMemory(v, sizeof v);
}

} // namespace ringlore::Argon2id
