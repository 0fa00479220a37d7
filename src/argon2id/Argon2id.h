#pragma once

#include "argon2id/WipingAllocator.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ringlore::Argon2id {

inline constexpr std::uint32_t version = 0x13;
inline constexpr std::int64_t defaultLength = 32;

using ByteView = std::span<const std::uint8_t>;
// The derived tag; its storage is wiped when released.
using Tag = std::vector<std::uint8_t, WipingAllocator<std::uint8_t, &wipeMemory>>;

// Throws Argon2idError::invalidParameters unless 4 <= tagLength < 2^32, passes >= 1,
// 1 <= lanes <= 0xFFFFFF, memoryKiB >= 8 * lanes and no input is 2^32 bytes or longer.
// A salt shorter than 8 bytes, even an empty one, is accepted.
void checkParameters(ByteView password, ByteView salt, std::uint32_t memoryKiB,
                     std::uint32_t passes, std::uint32_t lanes, std::int64_t tagLength,
                     ByteView secret, ByteView associatedData);

// Beside the reference libargon2 (Debian 12's, linked into bench/Argon2idBench only) at the
// vault's cost of 64 MiB, 3 passes and 4 lanes; 2026-12-17, Debian 12, gcc 12 Release, medians
// of 5 repetitions in one run: on one thread the AVX2 path takes 85 ms against 228 ms (2.7x
// faster) and the portable path 133 ms (1.7x); on four threads AVX2 takes 30 ms against 115 ms
// (3.8x; 2.0x in another run on a busier machine).
//
// Argon2id version 0x13: the tagLength-byte tag of the password and salt at the given
// memory (KiB), passes and lanes. Lanes are filled by a shared pool of worker threads; the
// result is the same whatever the CPU and thread count. Throws Argon2idError for a parameter
// that checkParameters refuses, std::bad_alloc when the working memory cannot be mapped.
Tag hash(ByteView password, ByteView salt, std::uint32_t memoryKiB, std::uint32_t passes,
         std::uint32_t lanes, std::int64_t tagLength, ByteView secret = {},
         ByteView associatedData = {});

} // namespace ringlore::Argon2id
