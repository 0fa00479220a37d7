#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ringlore::test {

// Bytes as lower-case hex digits, two a byte, as test vectors print them.
inline std::string hex(std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace ringlore::test
