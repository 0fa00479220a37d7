/*
 * Selects the block-filling implementation at run time: it reports which instruction sets the CPU
 * has, picks the fastest one, and maps a path to its fill function.
 */
#include "argon2id/BlockPath.h"

namespace ringlore::Argon2id {

bool isSupported(BlockPath path)
{
    switch (path) {
    case BlockPath::Portable:
        return true;
#if defined(__x86_64__)
    case BlockPath::Ssse3:
        // A GCC/Clang builtin that checks the running CPU, not the compile target.
        return __builtin_cpu_supports("ssse3");
    case BlockPath::Avx2:
        return __builtin_cpu_supports("avx2");
#else
    case BlockPath::Ssse3:
    case BlockPath::Avx2:
        return false;
#endif
    }
    // Reached only for a value outside the enumerators.
    return false;
}

BlockPath fastestPath()
{
    // Computed once, at the first call.
    static const BlockPath best = isSupported(BlockPath::Avx2)    ? BlockPath::Avx2
                                  : isSupported(BlockPath::Ssse3) ? BlockPath::Ssse3
                                                                  : BlockPath::Portable;
    return best;
}

FillBlockFunction fillFunction(BlockPath path)
{
    switch (path) {
#if defined(__x86_64__)
    case BlockPath::Ssse3:
        return &fillBlockSsse3;
    case BlockPath::Avx2:
        return &fillBlockAvx2;
#endif
    // Portable, and every other path on hosts other than x86-64, falls back to the scalar
    // function, so isSupported is what tells the caller whether a path is really available.
    default:
        return &fillBlockPortable;
    }
}

} // namespace ringlore::Argon2id
