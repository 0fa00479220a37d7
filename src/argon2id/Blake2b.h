#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace ringlore::Argon2id {

// Unkeyed BLAKE2b with an output of 1 to 64 bytes, fed incrementally. The state is wiped
// when the object goes away, as it is derived from the password.
class Blake2b {
public:
    static constexpr std::size_t maxOutputLength = 64;
    static constexpr std::size_t blockLength = 128;

    explicit Blake2b(std::size_t outputLength);
    ~Blake2b();
    Blake2b(const Blake2b&) = delete;
    Blake2b& operator=(const Blake2b&) = delete;

    void update(std::span<const std::uint8_t> data);
    void updateLe32(std::uint32_t value);
    // Writes the digest; out.size() must be the output length given at construction.
    void finish(std::span<std::uint8_t> out);

private:
    void compress(const std::uint8_t* block, bool last);

    std::uint64_t m_state[8];
    std::uint8_t m_buffer[blockLength];
    std::size_t m_buffered = 0;
    std::uint64_t m_counter[2] = {0, 0};
    std::size_t m_outputLength;
};

// BLAKE2b over the concatenation of parts, with an output of out.size() (1 to 64) bytes.
void blake2b(std::span<std::uint8_t> out,
             std::initializer_list<std::span<const std::uint8_t>> parts);

// Argon2's variable-length hash H' over LE32(out.size()) followed by the parts.
void blake2bLong(std::span<std::uint8_t> out,
                 std::initializer_list<std::span<const std::uint8_t>> parts);

} // namespace ringlore::Argon2id
