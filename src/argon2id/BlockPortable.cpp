/*
 * Scalar Argon2 block compression. It XORs prev with ref, runs the BLAKE2b-based round on each of
 * the eight 16-word rows and then on each of the eight interleaved columns, and finally XORs in
 * the saved input, plus next's old contents on later passes.
 */
#include "argon2id/Block.h"

namespace ringlore::Argon2id {

namespace {

// n must be between 1 and 63; shifting by 64 would be undefined.
constexpr std::uint64_t rotr(std::uint64_t x, int n)
{
    return (x >> n) | (x << (64 - n));
}

// a + b + 2 * lo(a) * lo(b)
constexpr std::uint64_t blaMka(std::uint64_t a, std::uint64_t b)
{
    // Only the low 32 bits of each operand are multiplied, so the product fits in 64 bits; the
    // sums wrap modulo 2^64.
    return a + b + 2 * (a & 0xFFFFFFFFULL) * (b & 0xFFFFFFFFULL);
}

inline void gb(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d)
{
    a = blaMka(a, b);
    d = rotr(d ^ a, 32);
    c = blaMka(c, d);
    b = rotr(b ^ c, 24);
    a = blaMka(a, b);
    d = rotr(d ^ a, 16);
    c = blaMka(c, d);
    b = rotr(b ^ c, 63);
}

// The permutation's round on 16 words, the i-th of which is at(i).
template <class At> inline void round16(At at)
{
    gb(at(0), at(4), at(8), at(12));
    gb(at(1), at(5), at(9), at(13));
    gb(at(2), at(6), at(10), at(14));
    gb(at(3), at(7), at(11), at(15));
    gb(at(0), at(5), at(10), at(15));
    gb(at(1), at(6), at(11), at(12));
    gb(at(2), at(7), at(8), at(13));
    gb(at(3), at(4), at(9), at(14));
}

} // namespace

void fillBlockPortable(const Block& prev, const Block& ref, Block& next, bool xorInto)
{
    Block r, keep;
    for (std::size_t i = 0; i < Block::words; ++i) {
        r.v[i] = prev.v[i] ^ ref.v[i];
        // keep is computed before next is overwritten, because on later passes it must hold next's
        // old value.
        keep.v[i] = xorInto ? r.v[i] ^ next.v[i] : r.v[i];
    }
    // Rows are words 16k..16k+15; column k is words 2k, 2k+1, 2k+16, 2k+17, ..., 2k+113.
    for (std::size_t k = 0; k < 8; ++k)
        round16([&](std::size_t i) -> std::uint64_t& { return r.v[16 * k + i]; });
    for (std::size_t k = 0; k < 8; ++k)
        round16([&](std::size_t i) -> std::uint64_t& { return r.v[2 * k + 16 * (i / 2) + i % 2]; });
    for (std::size_t i = 0; i < Block::words; ++i)
        next.v[i] = r.v[i] ^ keep.v[i];
}

} // namespace ringlore::Argon2id
