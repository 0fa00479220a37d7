#pragma once

#include "argon2id/Argon2id.h"
#include "argon2id/BlockPath.h"

#include <cstdint>
#include <span>

namespace ringlore::Argon2id {

struct Argon2idInputs {
    ByteView password, salt, secret, associatedData;
    std::uint32_t memoryKiB = 0, passes = 0, lanes = 0;
};

// Fills `tag` with the Argon2id tag of `inputs` (tag.size() is the tag length), computing
// blocks with `path` on up to `threads` threads. The parameters must have passed
// checkParameters and the path must be supported.
void computeTag(std::span<std::uint8_t> tag, const Argon2idInputs& inputs, BlockPath path,
                unsigned threads);

} // namespace ringlore::Argon2id
