// Built with -mavx2 and called only when the CPU has AVX2. Keep this file free of inline
// library code: a copy compiled here could be picked by the linker for other callers.
#include "argon2id/Block.h"

#include <immintrin.h>

namespace ringlore::Argon2id {

namespace {

inline __m256i rotr32(__m256i x)
{
    return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1));
}

inline __m256i rotr24(__m256i x)
{
    const __m256i mask = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3,
                                          4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
    return _mm256_shuffle_epi8(x, mask);
}

inline __m256i rotr16(__m256i x)
{
    const __m256i mask = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2,
                                          3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
    return _mm256_shuffle_epi8(x, mask);
}

inline __m256i rotr63(__m256i x)
{
    return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x));
}

inline __m256i blaMka(__m256i a, __m256i b)
{
    const __m256i product = _mm256_mul_epu32(a, b);
    return _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(product, product));
}

// Two independent groups of four GB functions, interleaved so their latencies overlap.
// Register x holds the four words (x0, x1, x2, x3) of one row of a group's 4x4 matrix.
inline void gb2(__m256i& a, __m256i& b, __m256i& c, __m256i& d, __m256i& e, __m256i& f, __m256i& g,
                __m256i& h)
{
    a = blaMka(a, b);
    e = blaMka(e, f);
    d = rotr32(_mm256_xor_si256(d, a));
    h = rotr32(_mm256_xor_si256(h, e));
    c = blaMka(c, d);
    g = blaMka(g, h);
    b = rotr24(_mm256_xor_si256(b, c));
    f = rotr24(_mm256_xor_si256(f, g));
    a = blaMka(a, b);
    e = blaMka(e, f);
    d = rotr16(_mm256_xor_si256(d, a));
    h = rotr16(_mm256_xor_si256(h, e));
    c = blaMka(c, d);
    g = blaMka(g, h);
    b = rotr63(_mm256_xor_si256(b, c));
    f = rotr63(_mm256_xor_si256(f, g));
}

// Row b rotated left by one word, c by two, d by three, so diagonals become columns.
inline void diagonalize(__m256i& b, __m256i& c, __m256i& d)
{
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
}

inline void undiagonalize(__m256i& b, __m256i& c, __m256i& d)
{
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

// One round on each of two 16-word groups (a, b, c, d) and (e, f, g, h).
inline void round2(__m256i& a, __m256i& b, __m256i& c, __m256i& d, __m256i& e, __m256i& f,
                   __m256i& g, __m256i& h)
{
    gb2(a, b, c, d, e, f, g, h);
    diagonalize(b, c, d);
    diagonalize(f, g, h);
    gb2(a, b, c, d, e, f, g, h);
    undiagonalize(b, c, d);
    undiagonalize(f, g, h);
}

inline __m256i lowHalves(__m256i x, __m256i y)
{
    return _mm256_permute2x128_si256(x, y, 0x20);
}

inline __m256i highHalves(__m256i x, __m256i y)
{
    return _mm256_permute2x128_si256(x, y, 0x31);
}

} // namespace

void fillBlockAvx2(const Block& prev, const Block& ref, Block& next, bool xorInto)
{
    // Register j holds words 4j..4j+3.
    constexpr int count = Block::words / 4;
    const auto* p = reinterpret_cast<const __m256i*>(prev.v);
    const auto* q = reinterpret_cast<const __m256i*>(ref.v);
    auto* n = reinterpret_cast<__m256i*>(next.v);
    __m256i r[count], keep[count];
    for (int i = 0; i < count; ++i) {
        r[i] = _mm256_xor_si256(_mm256_load_si256(p + i), _mm256_load_si256(q + i));
        keep[i] = xorInto ? _mm256_xor_si256(r[i], _mm256_load_si256(n + i)) : r[i];
    }
    // Row k is registers 4k..4k+3, two rows at a time.
    for (int k = 0; k < 8; k += 2) {
        __m256i* w = r + 4 * k;
        round2(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    }
    // Columns 2c and 2c+1 share registers c, c+4, ..., c+28: column 2c takes their low
    // halves, column 2c+1 their high halves.
    for (int c = 0; c < 4; ++c) {
        __m256i* w = r + c;
        __m256i a = lowHalves(w[0], w[4]), b = lowHalves(w[8], w[12]);
        __m256i cc = lowHalves(w[16], w[20]), d = lowHalves(w[24], w[28]);
        __m256i e = highHalves(w[0], w[4]), f = highHalves(w[8], w[12]);
        __m256i g = highHalves(w[16], w[20]), h = highHalves(w[24], w[28]);
        round2(a, b, cc, d, e, f, g, h);
        w[0] = lowHalves(a, e);
        w[4] = highHalves(a, e);
        w[8] = lowHalves(b, f);
        w[12] = highHalves(b, f);
        w[16] = lowHalves(cc, g);
        w[20] = highHalves(cc, g);
        w[24] = lowHalves(d, h);
        w[28] = highHalves(d, h);
    }
    for (int i = 0; i < count; ++i)
        _mm256_store_si256(n + i, _mm256_xor_si256(r[i], keep[i]));
}

} // namespace ringlore::Argon2id
