// Built with -mssse3 and called only when the CPU has SSSE3. Keep this file free of inline
// library code: a copy compiled here could be picked by the linker for other callers.
#include "argon2id/Block.h"

#include <immintrin.h>

namespace ringlore::Argon2id {

namespace {

// Rotations of each 64-bit half to the right.
inline __m128i rotr32(__m128i x)
{
    return _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
}

inline __m128i rotr24(__m128i x)
{
    return _mm_shuffle_epi8(x, _mm_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10));
}

inline __m128i rotr16(__m128i x)
{
    return _mm_shuffle_epi8(x, _mm_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9));
}

inline __m128i rotr63(__m128i x)
{
    return _mm_xor_si128(_mm_srli_epi64(x, 63), _mm_add_epi64(x, x));
}

// a + b + 2 * lo(a) * lo(b) in each half.
inline __m128i blaMka(__m128i a, __m128i b)
{
    const __m128i product = _mm_mul_epu32(a, b);
    return _mm_add_epi64(_mm_add_epi64(a, b), _mm_add_epi64(product, product));
}

// Four GB functions at once: words (a0, a1, a2, a3) with (b0, ...), as two registers each.
inline void gb(__m128i& a0, __m128i& a1, __m128i& b0, __m128i& b1, __m128i& c0, __m128i& c1,
               __m128i& d0, __m128i& d1)
{
    a0 = blaMka(a0, b0);
    a1 = blaMka(a1, b1);
    d0 = rotr32(_mm_xor_si128(d0, a0));
    d1 = rotr32(_mm_xor_si128(d1, a1));
    c0 = blaMka(c0, d0);
    c1 = blaMka(c1, d1);
    b0 = rotr24(_mm_xor_si128(b0, c0));
    b1 = rotr24(_mm_xor_si128(b1, c1));
    a0 = blaMka(a0, b0);
    a1 = blaMka(a1, b1);
    d0 = rotr16(_mm_xor_si128(d0, a0));
    d1 = rotr16(_mm_xor_si128(d1, a1));
    c0 = blaMka(c0, d0);
    c1 = blaMka(c1, d1);
    b0 = rotr63(_mm_xor_si128(b0, c0));
    b1 = rotr63(_mm_xor_si128(b1, c1));
}

// Rotates the rows of the 4x4 word matrix so that the diagonals become columns:
// row b left by one word, row c by two, row d by three.
inline void diagonalize(__m128i& b0, __m128i& b1, __m128i& c0, __m128i& c1, __m128i& d0,
                        __m128i& d1)
{
    __m128i t0 = _mm_alignr_epi8(b1, b0, 8);
    __m128i t1 = _mm_alignr_epi8(b0, b1, 8);
    b0 = t0;
    b1 = t1;
    t0 = c0;
    c0 = c1;
    c1 = t0;
    t0 = _mm_alignr_epi8(d0, d1, 8);
    t1 = _mm_alignr_epi8(d1, d0, 8);
    d0 = t0;
    d1 = t1;
}

inline void undiagonalize(__m128i& b0, __m128i& b1, __m128i& c0, __m128i& c1, __m128i& d0,
                          __m128i& d1)
{
    __m128i t0 = _mm_alignr_epi8(b0, b1, 8);
    __m128i t1 = _mm_alignr_epi8(b1, b0, 8);
    b0 = t0;
    b1 = t1;
    t0 = c0;
    c0 = c1;
    c1 = t0;
    t0 = _mm_alignr_epi8(d1, d0, 8);
    t1 = _mm_alignr_epi8(d0, d1, 8);
    d0 = t0;
    d1 = t1;
}

// One round on 16 words held in eight registers, in the order v0v1, v2v3, ..., v14v15.
inline void round16(__m128i& a0, __m128i& a1, __m128i& b0, __m128i& b1, __m128i& c0, __m128i& c1,
                    __m128i& d0, __m128i& d1)
{
    gb(a0, a1, b0, b1, c0, c1, d0, d1);
    diagonalize(b0, b1, c0, c1, d0, d1);
    gb(a0, a1, b0, b1, c0, c1, d0, d1);
    undiagonalize(b0, b1, c0, c1, d0, d1);
}

} // namespace

void fillBlockSsse3(const Block& prev, const Block& ref, Block& next, bool xorInto)
{
    // Register j holds words 2j and 2j + 1.
    constexpr int count = Block::words / 2;
    const auto* p = reinterpret_cast<const __m128i*>(prev.v);
    const auto* q = reinterpret_cast<const __m128i*>(ref.v);
    auto* n = reinterpret_cast<__m128i*>(next.v);
    __m128i r[count], keep[count];
    for (int i = 0; i < count; ++i) {
        r[i] = _mm_xor_si128(_mm_load_si128(p + i), _mm_load_si128(q + i));
        keep[i] = xorInto ? _mm_xor_si128(r[i], _mm_load_si128(n + i)) : r[i];
    }
    // Row k is registers 8k..8k+7; column k is registers k, k+8, ..., k+56.
    for (int k = 0; k < 8; ++k) {
        __m128i* w = r + 8 * k;
        round16(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    }
    for (int k = 0; k < 8; ++k) {
        __m128i* w = r + k;
        round16(w[0], w[8], w[16], w[24], w[32], w[40], w[48], w[56]);
    }
    for (int i = 0; i < count; ++i)
        _mm_store_si128(n + i, _mm_xor_si128(r[i], keep[i]));
}

} // namespace ringlore::Argon2id
