#pragma once

#include "argon2id/Block.h"

namespace ringlore::Argon2id {

// The instruction set that computes blocks. The portable path runs everywhere; the others
// only where the CPU reports the instructions.
enum class BlockPath { Portable, Ssse3, Avx2 };

bool isSupported(BlockPath path);
// The fastest path this CPU supports.
BlockPath fastestPath();
FillBlockFunction fillFunction(BlockPath path);

} // namespace ringlore::Argon2id
