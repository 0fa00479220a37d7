/*
 * Validates Argon2id parameters and computes the tag: hash checks them, allocates a tag of
 * tagLength bytes, bundles the inputs and hands them to computeTag with the fastest block path and
 * the shared pool's capacity as the thread limit.
 */
#include "argon2id/Argon2id.h"

#include "argon2id/Argon2idEngine.h"
#include "argon2id/Argon2idError.h"
#include "argon2id/LanePool.h"

namespace ringlore::Argon2id {

namespace {

// 2^32 - 1, the largest length any input or the tag may have.
constexpr std::uint64_t maxLength = 0xFFFFFFFFULL;
constexpr std::uint32_t maxLanes = 0xFFFFFF;

} // namespace

void checkParameters(ByteView password, ByteView salt, std::uint32_t memoryKiB,
                     std::uint32_t passes, std::uint32_t lanes, std::int64_t tagLength,
                     ByteView secret, ByteView associatedData)
{
    // memoryKiB >= 8 * lanes leaves each lane at least 8 blocks and each segment at least 2: lanes
    // 4 and memory 32 give 32 blocks, 8 per lane, segments of 2. tagLength >= 4 is tested first,
    // so a negative length is never cast to unsigned.
    const bool valid = tagLength >= 4 && std::uint64_t(tagLength) <= maxLength && passes != 0 &&
                       lanes != 0 && lanes <= maxLanes && memoryKiB >= 8 * lanes &&
                       password.size() <= maxLength && salt.size() <= maxLength &&
                       secret.size() <= maxLength && associatedData.size() <= maxLength;
    if (!valid)
        throw Argon2idError::invalidParameters();
}

Tag hash(ByteView password, ByteView salt, std::uint32_t memoryKiB, std::uint32_t passes,
         std::uint32_t lanes, std::int64_t tagLength, ByteView secret, ByteView associatedData)
{
    checkParameters(password, salt, memoryKiB, passes, lanes, tagLength, secret, associatedData);
    // The cast is exact after the check: tagLength lies between 4 and 2^32 - 1.
    Tag tag(static_cast<std::size_t>(tagLength));
    const Argon2idInputs inputs{password, salt, secret, associatedData, memoryKiB, passes, lanes};
    // computeTag caps this thread count by the lane count.
    computeTag(tag, inputs, fastestPath(), LanePool::shared().capacity());
    return tag;
}

} // namespace ringlore::Argon2id
