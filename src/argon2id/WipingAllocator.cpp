/*
 * Implements wipeMemory through explicit_bzero, whose clearing survives dead-store optimization.
 */
#include "argon2id/WipingAllocator.h"

#include <string.h>

namespace ringlore {

void wipeMemory(void* data, std::size_t size) noexcept
{
    explicit_bzero(data, size);
}

} // namespace ringlore
