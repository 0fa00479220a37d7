#pragma once

#include <cstddef>
#include <cstdint>

namespace ringlore::Argon2id {

// One 1 KiB block of Argon2's working memory: 128 little-endian 64-bit words.
struct alignas(64) Block {
    static constexpr std::size_t words = 128;
    std::uint64_t v[words];
};

// next = P(prev ^ ref) ^ prev ^ ref, XORed into next's old contents when `xorInto` is set
// (passes after the first). With prev = the zero block this is the compression G(zero, ref).
using FillBlockFunction = void (*)(const Block& prev, const Block& ref, Block& next, bool xorInto);

// The same function for three instruction sets; each gives identical results.
void fillBlockPortable(const Block& prev, const Block& ref, Block& next, bool xorInto);
void fillBlockSsse3(const Block& prev, const Block& ref, Block& next, bool xorInto);
void fillBlockAvx2(const Block& prev, const Block& ref, Block& next, bool xorInto);

} // namespace ringlore::Argon2id
