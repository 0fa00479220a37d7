#pragma once

#include <cstddef>
#include <malloc.h>

namespace ringlore::test::WipeLog {

// The memory that the code under test overwrote through OPENSSL_cleanse. This program's own
// definition of that function stands in for OpenSSL's wherever the code linked into it calls
// it: it overwrites the memory the same way and notes where.

// Forgets the wipes noted so far.
void clear();
// How many wipes were noted since the last clear().
std::size_t count();
// Whether one wipe since the last clear() covered all of [data, data + size).
bool wiped(const void* data, std::size_t size);
// Whether every wipe since the last clear() lay inside [data, data + size).
bool allWithin(const void* data, std::size_t size);

// The heap block that holds a Qt text's or byte array's storage, as big as the allocator says
// it is (nothing for one without a block of its own): nothing outside it is the text's.
struct Block {
    const void* start = nullptr;
    std::size_t size = 0;
};

template <typename Text> Block blockOf(Text& text)
{
    void* header = text.data_ptr().d_ptr();
    return {header, header ? malloc_usable_size(header) : 0};
}

inline bool allWithin(const Block& block)
{
    return allWithin(block.start, block.size);
}

} // namespace ringlore::test::WipeLog
