#include "argon2id/WorkMemory.h"

#include "argon2id/WipingAllocator.h"

#include <new>
#include <sys/mman.h>

namespace ringlore::Argon2id {

WorkMemory::WorkMemory(std::size_t blocks) : m_bytes(blocks * sizeof(Block))
{
    // A fresh anonymous mapping is zero-filled and page-aligned; large pages, where the
    // kernel grants them, save TLB misses on the random reference reads.
    void* memory =
        mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    madvise(memory, m_bytes, MADV_HUGEPAGE);
    m_blocks = static_cast<Block*>(memory);
}

WorkMemory::~WorkMemory()
{
    wipeMemory(m_blocks, m_bytes);
    munmap(m_blocks, m_bytes);
}

} // namespace ringlore::Argon2id
