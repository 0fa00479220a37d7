#pragma once

#include <cstddef>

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

} // namespace ringlore::test::WipeLog
