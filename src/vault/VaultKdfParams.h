#pragma once

#include <cstdint>

namespace ringlore {

// The Argon2id cost of the vault's key derivations.
struct VaultKdfParams {
    std::int64_t memoryKiB = 65536;
    std::int64_t iterations = 3;
    std::int64_t parallelism = 4;

    // 1 <= parallelism <= 4, 1 <= iterations <= 3, 8 * parallelism <= memoryKiB <= 65536:
    // the bounds cap the memory and time a keyring or backup read from disk can demand.
    bool isAccepted() const
    {
        return parallelism >= 1 && parallelism <= 4 && iterations >= 1 && iterations <= 3 &&
               memoryKiB >= 8 * parallelism && memoryKiB <= 65536;
    }

    bool operator==(const VaultKdfParams&) const = default;
};

} // namespace ringlore
