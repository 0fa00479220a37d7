/*
 * Computes an Argon2id tag into a caller's buffer: initialHash digests the parameters and inputs
 * into H0, fillFirstBlocks derives each lane's first two blocks from it, and fillLanes then runs
 * every pass over four slices, filling one segment per lane per slice. Worker threads from a
 * LanePool lease each own whole lanes and meet at a LaneBarrier between slices, since a segment
 * may read blocks of other lanes' finished slices. The last block of each lane is XORed together
 * and stretched into the tag. Block compression is the FillBlockFunction chosen by the path, and
 * buffers derived from the password are wiped before returning.
 */
#include "argon2id/Argon2idEngine.h"

#include "argon2id/Blake2b.h"
#include "argon2id/Bytes.h"
#include "argon2id/LanePool.h"
#include "argon2id/WorkMemory.h"

#include <algorithm>
#include <optional>

namespace ringlore::Argon2id {

namespace {

constexpr std::uint32_t slices = 4;
constexpr std::uint64_t typeId = 2; // Argon2id
constexpr std::size_t h0Length = 64;

// The shape of one hash's working memory and how its blocks are computed.
struct Layout {
    Block* memory;
    std::uint32_t blockCount; // m' = 4p * floor(m / 4p)
    std::uint32_t laneLength; // q
    std::uint32_t segmentLength;
    std::uint32_t passes;
    std::uint32_t lanes;
    FillBlockFunction fill;

    Block& at(std::uint32_t lane, std::uint32_t index) const
    {
        // Lane-major: a lane's blocks are contiguous, lane 1 starting at laneLength.
        return memory[std::size_t(lane) * laneLength + index];
    }
};

// Pseudo-random words for the data-independent segments: G(zero, G(zero, Z)) with Z's
// counter stepped before each block of 128.
class AddressStream {
public:
    AddressStream(const Layout& layout, std::uint32_t pass, std::uint32_t lane, std::uint32_t slice)
        : m_fill(layout.fill)
    {
        // Z holds pass, lane, slice, block count, passes and type; word 6 is the counter, zero
        // here, and next increments it before each use, so the first address block uses counter 1.
        const std::uint64_t words[] = {pass, lane, slice, layout.blockCount, layout.passes, typeId};
        std::copy(std::begin(words), std::end(words), m_input.v);
    }

    void next()
    {
        ++m_input.v[6];
        Block once;
        // The last argument is false, as on the first pass of fillSegment.
        m_fill(m_zero, m_input, once, false);
        m_fill(m_zero, once, m_addresses, false);
    }

    // fillSegment calls next every Block::words blocks, so word i % Block::words of the current
    // address block belongs to segment position i.
    std::uint64_t word(std::uint32_t index) const { return m_addresses.v[index % Block::words]; }

private:
    FillBlockFunction m_fill;
    Block m_zero{};
    Block m_input{};
    Block m_addresses{};
};

// The size of the area a block may reference, following RFC 9106 section 3.4.1.2.
std::uint64_t referenceAreaSize(const Layout& layout, std::uint32_t pass, std::uint32_t slice,
                                std::uint32_t index, bool sameLane)
{
    // Blocks of the lane finished before this segment: on pass 0 the earlier slices, later on the
    // three other segments. With laneLength 16 and segmentLength 4, pass 0 slice 2 gives 8 and any
    // later pass gives 12.
    const std::uint64_t finished = pass == 0 ? std::uint64_t(slice) * layout.segmentLength
                                             : layout.laneLength - layout.segmentLength;
    if (pass == 0 && slice == 0)
        return index - 1;
    if (sameLane)
        return finished + index - 1;
    // In another lane this segment's blocks are not usable; at the segment's first block the last
    // finished block is excluded as well.
    return index == 0 ? finished - 1 : finished;
}

std::uint32_t referenceIndex(const Layout& layout, std::uint32_t pass, std::uint32_t slice,
                             std::uint32_t index, bool sameLane, std::uint32_t j1)
{
    const std::uint64_t area = referenceAreaSize(layout, pass, slice, index, sameLane);
    // j1 is squared and scaled so that references lean toward recent blocks: with area 100, j1 = 0
    // yields relative 99 (the newest) and j1 = 2^32 - 1 yields y 99 and relative 0 (the oldest).
    const std::uint64_t x = (std::uint64_t(j1) * j1) >> 32;
    const std::uint64_t y = (area * x) >> 32;
    const std::uint64_t relative = area - 1 - y;
    // After the first pass, and outside the last slice, the window starts just past this segment
    // and wraps by the modulo: laneLength 16, segmentLength 4, slice 1 give start 8.
    const std::uint64_t start =
        (pass == 0 || slice == slices - 1) ? 0 : std::uint64_t(slice + 1) * layout.segmentLength;
    return static_cast<std::uint32_t>((start + relative) % layout.laneLength);
}

void fillSegment(const Layout& layout, std::uint32_t pass, std::uint32_t slice, std::uint32_t lane)
{
    // The first two slices of the first pass take reference indices from the address stream,
    // independent of the data; every other segment takes them from the previous block's first
    // word.
    const bool independent = pass == 0 && slice < 2;
    // Blocks 0 and 1 of each lane come from fillFirstBlocks.
    const std::uint32_t first = (pass == 0 && slice == 0) ? 2 : 0;
    std::optional<AddressStream> addresses;
    if (independent) {
        addresses.emplace(layout, pass, lane, slice);
        // Starting at 2 skips the loop's i % Block::words == 0 step at i = 0, so the stream is
        // advanced here to make its first address block.
        if (first != 0)
            addresses->next();
    }
    for (std::uint32_t i = first; i < layout.segmentLength; ++i) {
        const std::uint32_t index = slice * layout.segmentLength + i;
        // Index 0 wraps to the lane's last block; this happens only on later passes, as pass 0
        // slice 0 starts at 2.
        const std::uint32_t prevIndex = index == 0 ? layout.laneLength - 1 : index - 1;
        const Block& prev = layout.at(lane, prevIndex);
        if (independent && i % Block::words == 0)
            addresses->next();
        const std::uint64_t random = independent ? addresses->word(i) : prev.v[0];
        const auto j1 = static_cast<std::uint32_t>(random);
        const auto j2 = static_cast<std::uint32_t>(random >> 32);
        // Other lanes' first slices may still be unfilled while pass 0 slice 0 runs, as no barrier
        // precedes it, so only the own lane is referenced.
        const std::uint32_t refLane = (pass == 0 && slice == 0) ? lane : j2 % layout.lanes;
        const std::uint32_t refIndex = referenceIndex(layout, pass, slice, i, refLane == lane, j1);
        // The pass != 0 flag tells the fill function that a later pass overwrites a block that
        // already holds data.
        layout.fill(prev, layout.at(refLane, refIndex), layout.at(lane, index), pass != 0);
    }
}

// Bytes to words for a block made by H'.
void loadBlock(Block& block, const std::uint8_t* bytes)
{
    // Little-endian words, so the blocks are the same on any CPU.
    for (std::size_t i = 0; i < Block::words; ++i)
        block.v[i] = loadLe64(bytes + 8 * i);
}

void storeBlock(std::uint8_t* bytes, const Block& block)
{
    for (std::size_t i = 0; i < Block::words; ++i)
        storeLe64(bytes + 8 * i, block.v[i]);
}

void fillFirstBlocks(const Layout& layout, std::span<const std::uint8_t> h0, std::uint32_t lane)
{
    std::uint8_t bytes[sizeof(Block)];
    for (std::uint32_t index = 0; index < 2; ++index) {
        std::uint8_t suffix[8];
        storeLe32(suffix, index);
        storeLe32(suffix + 4, lane);
        // Each block is H' of H0 followed by its index and the lane, both 32-bit little-endian.
        blake2bLong(bytes, {h0, suffix});
        loadBlock(layout.at(lane, index), bytes);
    }
    // The bytes derive from the password, so they are wiped before the frame is left.
    wipeMemory(bytes, sizeof bytes);
}

void initialHash(std::span<std::uint8_t, h0Length> h0, const Argon2idInputs& in,
                 std::uint32_t tagLength)
{
    Blake2b hasher(h0Length);
    // Parameters are hashed as 32-bit little-endian words in this order: lanes, tag length,
    // memory, passes, version, type.
    for (std::uint64_t value :
         {std::uint64_t(in.lanes), std::uint64_t(tagLength), std::uint64_t(in.memoryKiB),
          std::uint64_t(in.passes), std::uint64_t(version), typeId})
        hasher.updateLe32(static_cast<std::uint32_t>(value));
    // Each input is preceded by its 32-bit length, so an empty secret or associated data still
    // adds a zero length.
    for (ByteView field : {in.password, in.salt, in.secret, in.associatedData}) {
        hasher.updateLe32(static_cast<std::uint32_t>(field.size()));
        hasher.update(field);
    }
    hasher.finish(h0);
}

// Thread `thread` of `threads` fills lanes thread, thread + threads, ...; all threads meet
// after each slice, as a slice may reference any lane's earlier slices.
void fillLanes(const Layout& layout, std::span<const std::uint8_t> h0, unsigned thread,
               unsigned threads, LaneBarrier& barrier)
{
    for (std::uint32_t lane = thread; lane < layout.lanes; lane += threads)
        fillFirstBlocks(layout, h0, lane);
    for (std::uint32_t pass = 0; pass < layout.passes; ++pass) {
        for (std::uint32_t slice = 0; slice < slices; ++slice) {
            for (std::uint32_t lane = thread; lane < layout.lanes; lane += threads)
                fillSegment(layout, pass, slice, lane);
            const bool lastSlice = pass + 1 == layout.passes && slice + 1 == slices;
            // No wait follows the final slice, where no further segment reads other lanes, nor
            // with a single thread.
            if (threads > 1 && !lastSlice)
                barrier.arriveAndWait();
        }
    }
}

} // namespace

void computeTag(std::span<std::uint8_t> tag, const Argon2idInputs& inputs, BlockPath path,
                unsigned threads)
{
    std::uint8_t h0[h0Length];
    initialHash(h0, inputs, static_cast<std::uint32_t>(tag.size()));

    // Memory is rounded down to a multiple of 4 * lanes: memoryKiB 100 with 4 lanes gives 96
    // blocks, lanes of 24 and segments of 6.
    const std::uint32_t blockCount = inputs.memoryKiB - inputs.memoryKiB % (slices * inputs.lanes);
    WorkMemory memory(blockCount);
    const std::uint32_t laneLength = blockCount / inputs.lanes;
    const Layout layout{memory.blocks(), blockCount,   laneLength,        laneLength / slices,
                        inputs.passes,   inputs.lanes, fillFunction(path)};

    // Never more threads than lanes, as each thread owns whole lanes.
    LanePool::Lease lease = LanePool::shared().lease(std::min<unsigned>(threads, inputs.lanes));
    // The barrier counts the lease's threads, the same count fillLanes steps lanes by.
    LaneBarrier barrier(lease.threads());
    lease.run([&](unsigned thread) { fillLanes(layout, h0, thread, lease.threads(), barrier); });
    // H0 is wiped once every lane's first blocks are made.
    wipeMemory(h0, sizeof h0);

    // The final block is the XOR of the last block of every lane.
    Block final = layout.at(0, laneLength - 1);
    for (std::uint32_t lane = 1; lane < inputs.lanes; ++lane)
        for (std::size_t i = 0; i < Block::words; ++i)
            final.v[i] ^= layout.at(lane, laneLength - 1).v[i];
    std::uint8_t bytes[sizeof(Block)];
    storeBlock(bytes, final);
    blake2bLong(tag, {bytes});
    wipeMemory(bytes, sizeof bytes);
    // final derives from the password and is wiped like the byte buffer.
    wipeMemory(&final, sizeof final);
}

} // namespace ringlore::Argon2id
