#pragma once

#include "argon2id/Block.h"

#include <cstddef>

namespace ringlore::Argon2id {

// The working memory of one hash: zero-filled blocks mapped at construction, wiped and
// unmapped at destruction. Throws std::bad_alloc when the blocks cannot be mapped.
class WorkMemory {
public:
    explicit WorkMemory(std::size_t blocks);
    ~WorkMemory();
    WorkMemory(const WorkMemory&) = delete;
    WorkMemory& operator=(const WorkMemory&) = delete;

    Block* blocks() const { return m_blocks; }

private:
    Block* m_blocks;
    std::size_t m_bytes;
};

} // namespace ringlore::Argon2id
