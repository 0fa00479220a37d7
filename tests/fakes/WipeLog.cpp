/*
 * Swaps in a C-linkage OPENSSL_cleanse that zeroes the memory with explicit_bzero and then appends
 * its start and length to one process-wide list. clear, count, wiped and allWithin reset or read
 * that list, and every access, including the append, holds the same mutex, so wipes made on other
 * threads are safe to check.
 */
#include "fakes/WipeLog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <openssl/crypto.h>
#include <utility>
#include <vector>

namespace {

std::mutex mutex;
std::vector<std::pair<std::uintptr_t, std::size_t>> ranges;

} // namespace

extern "C" void OPENSSL_cleanse(void* ptr, size_t len)
{
    explicit_bzero(ptr, len);
    const std::lock_guard lock(mutex);
    ranges.emplace_back(reinterpret_cast<std::uintptr_t>(ptr), len);
}

namespace ringlore::test::WipeLog {

void clear()
{
    const std::lock_guard lock(mutex);
    ranges.clear();
}

std::size_t count()
{
    const std::lock_guard lock(mutex);
    return ranges.size();
}

bool wiped(const void* data, std::size_t size)
{
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::lock_guard lock(mutex);
    for (const auto& [from, length] : ranges) {
        // One noted wipe must cover the whole asked range: a wipe at 100 of length 50 covers 30
        // bytes at 120 (150 ≤ 150) but not 31.
        if (from <= start && start + size <= from + length)
            return true;
    }
    return false;
}

bool allWithin(const void* data, std::size_t size)
{
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::lock_guard lock(mutex);
    return std::ranges::all_of(ranges, [&](const auto& range) {
        const auto& [from, length] = range;
        // The converse test: each noted wipe must lie inside the given range, and with none noted
        // all_of returns true.
        return start <= from && from + length <= start + size;
    });
}

} // namespace ringlore::test::WipeLog
