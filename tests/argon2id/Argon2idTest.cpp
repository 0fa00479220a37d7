/*
 * Checks the Argon2id implementation against a published vector, against the reference argon2
 * library on a seeded table of random parameters, and across every block path with 1 to 4 threads.
 * Each test describes its inputs as a Case. reference() runs a Case through argon2_ctx, ours()
 * runs it through Argon2id::computeTag with a chosen path and thread count, and the two tags are
 * compared as hex strings. Path-parameterised tests skip any path the CPU cannot run. The plain
 * tests cover parameter limits, the error kind, empty inputs the reference refuses, memory
 * rounding and concurrent calls.
 */
#include "argon2id/Argon2id.h"

#include "argon2id/Argon2idEngine.h"
#include "argon2id/Argon2idError.h"
#include "support/Hex.h"

#include <argon2.h>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace ringlore;
using Argon2id::BlockPath;
using test::hex;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One hash request in Argon2's own terms: P, S, K and X as byte strings, m in KiB, t passes, p
// lanes and a tag of T bytes, the letters operator<< prints.
struct Case {
    Bytes password, salt, secret, associatedData;
    std::uint32_t memoryKiB, passes, lanes;
    std::size_t tagLength;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << "m=" << c.memoryKiB << " t=" << c.passes << " p=" << c.lanes
              << " T=" << c.tagLength << " |P|=" << c.password.size() << " |S|=" << c.salt.size()
              << " |K|=" << c.secret.size() << " |X|=" << c.associatedData.size();
}

// Tag from the reference library for the same Case. A failure is recorded by EXPECT_EQ but still
// returns the zero-filled buffer, so the comparison that follows fails too.
Bytes reference(const Case& c)
{
    Bytes out(c.tagLength);
    // Value-initialised so every field left unset, such as the allocation callbacks and flags, is
    // zero.
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<std::uint32_t>(out.size());
    // argon2_context holds non-const pointers, but the library only reads the inputs; an empty
    // vector gives a zero length whatever its data() pointer is.
    context.pwd = const_cast<std::uint8_t*>(c.password.data());
    context.pwdlen = static_cast<std::uint32_t>(c.password.size());
    context.salt = const_cast<std::uint8_t*>(c.salt.data());
    context.saltlen = static_cast<std::uint32_t>(c.salt.size());
    context.secret = const_cast<std::uint8_t*>(c.secret.data());
    context.secretlen = static_cast<std::uint32_t>(c.secret.size());
    context.ad = const_cast<std::uint8_t*>(c.associatedData.data());
    context.adlen = static_cast<std::uint32_t>(c.associatedData.size());
    context.t_cost = c.passes;
    context.m_cost = c.memoryKiB;
    context.lanes = c.lanes;
    // One thread per lane, so the reference uses as much parallelism as the lanes allow.
    context.threads = c.lanes;
    context.version = ARGON2_VERSION_13;
    EXPECT_EQ(argon2_ctx(&context, Argon2_id), ARGON2_OK) << c;
    return out;
}

// Tag from this implementation through the given block path and thread count, filling a buffer of
// exactly c.tagLength bytes.
Bytes ours(const Case& c, BlockPath path, unsigned threads)
{
    Bytes out(c.tagLength);
    const Argon2id::Argon2idInputs inputs{c.password,  c.salt,   c.secret, c.associatedData,
                                          c.memoryKiB, c.passes, c.lanes};
    Argon2id::computeTag(out, inputs, path, threads);
    return out;
}

Bytes filled(std::size_t size, std::uint8_t value)
{
    return Bytes(size, value);
}

// RFC 9106 section 5.3.
Case rfcCase()
{
    // In Case order: P of 32 bytes of 1, S of 16 of 2, K of 8 of 3, X of 12 of 4, m = 32, t = 3, p
    // = 4, T = 32.
    return {filled(32, 1), filled(16, 2), filled(8, 3), filled(12, 4), 32, 3, 4, 32};
}
const char* const rfcTag = "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659";

Bytes randomBytes(std::mt19937_64& rng, std::size_t size)
{
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

// A fixed table of random parameters, with the edges of H' (T = 64, 65, 1024) and of the
// memory (m = 8p, m not a multiple of 4p) always present.
std::vector<Case> differentialCases()
{
    // A fixed seed makes the table the same on every run, so a failing case can be found again
    // from its printed parameters.
    std::mt19937_64 rng(0x5eed);
    // Inclusive range: pick(1, 4) returns 1, 2, 3 or 4, as low + rng() % 4.
    auto pick = [&](std::uint64_t low, std::uint64_t high) {
        return static_cast<std::uint32_t>(low + rng() % (high - low + 1));
    };
    std::vector<Case> cases;
    const std::size_t tagEdges[] = {4, 5, 31, 32, 33, 63, 64, 65, 96, 97, 128, 1024, 1100};
    for (int n = 0; n < 40; ++n) {
        Case c;
        c.lanes = pick(1, 4);
        c.passes = pick(1, 3);
        // Every fifth case uses the smallest legal memory, 8 blocks per lane, e.g. 24 KiB for p =
        // 3.
        c.memoryKiB = n % 5 == 0 ? 8 * c.lanes : pick(8 * c.lanes, 320);
        // The first 13 cases take tagEdges in order, one each, so every edge length is tried once
        // before random lengths take over.
        c.tagLength = n < 13 ? tagEdges[n] : pick(4, 1100);
        c.password = randomBytes(rng, pick(0, 70));
        c.salt = randomBytes(rng, pick(8, 40));
        // Every third case has no secret and every fourth no associated data, so empty K and X are
        // exercised alongside filled ones.
        c.secret = randomBytes(rng, n % 3 == 0 ? 0 : pick(1, 32));
        c.associatedData = randomBytes(rng, n % 4 == 0 ? 0 : pick(1, 32));
        cases.push_back(std::move(c));
    }
    return cases;
}

// Paths this CPU can run, for tests that loop over paths rather than take one as a parameter.
std::vector<BlockPath> supportedPaths()
{
    std::vector<BlockPath> paths;
    for (BlockPath path : {BlockPath::Portable, BlockPath::Ssse3, BlockPath::Avx2})
        if (Argon2id::isSupported(path))
            paths.push_back(path);
    return paths;
}

// Fixture for tests parameterised by block path; all three paths are instantiated and unsupported
// ones are skipped per test rather than left out.
class Argon2idPathTest : public testing::TestWithParam<BlockPath> {
protected:
    void SetUp() override
    {
        if (!Argon2id::isSupported(GetParam()))
            GTEST_SKIP() << "this CPU lacks the instructions of this path";
    }
};

// Readable suffixes for the generated test names, e.g.
// Paths/Argon2idPathTest.MatchesReferenceOnRandomParameters/Avx2.
std::string pathName(const testing::TestParamInfo<BlockPath>& info)
{
    switch (info.param) {
    case BlockPath::Portable:
        return "Portable";
    case BlockPath::Ssse3:
        return "Ssse3";
    case BlockPath::Avx2:
        return "Avx2";
    }
    // Reached only for a value outside the three enumerators.
    return "Unknown";
}

} // namespace

TEST(Argon2idTest, Rfc9106VectorThroughHash)
{
    const Case c = rfcCase();
    const Argon2id::Tag tag = Argon2id::hash(c.password, c.salt, c.memoryKiB, c.passes, c.lanes, 32,
                                             c.secret, c.associatedData);
    EXPECT_EQ(hex(tag), rfcTag);
}

TEST_P(Argon2idPathTest, Rfc9106VectorOnEveryThreadCount)
{
    // Each thread count must give the same tag: the result may not depend on how lanes are split
    // among threads.
    for (unsigned threads = 1; threads <= 4; ++threads)
        EXPECT_EQ(hex(ours(rfcCase(), GetParam(), threads)), rfcTag) << threads << " threads";
}

TEST_P(Argon2idPathTest, MatchesReferenceOnRandomParameters)
{
    for (const Case& c : differentialCases()) {
        SCOPED_TRACE(testing::Message() << c);
        // Computed once per case and reused for all four thread counts.
        const std::string expected = hex(reference(c));
        for (unsigned threads = 1; threads <= 4; ++threads)
            EXPECT_EQ(hex(ours(c, GetParam(), threads)), expected) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, Argon2idPathTest,
                         testing::Values(BlockPath::Portable, BlockPath::Ssse3, BlockPath::Avx2),
                         pathName);

TEST(Argon2idTest, ParameterChecks)
{
    struct Check {
        const char* what;
        std::uint32_t m, t, p;
        std::int64_t tagLength;
        bool valid;
    };
    // Boundary pairs on each side of a limit. The p = 2^24 rows use m = 0xFFFFFFFF so that only
    // the lane limit decides, since 8p stays below m.
    const Check checks[] = {
        {"T = 3", 32, 1, 1, 3, false},
        {"T = 4", 32, 1, 1, 4, true},
        {"T = 2^32 - 1", 32, 1, 1, 4294967295LL, true},
        {"T = 2^32", 32, 1, 1, 4294967296LL, false},
        {"T negative", 32, 1, 1, -1, false},
        {"t = 0", 32, 0, 1, 32, false},
        {"p = 0", 32, 1, 0, 32, false},
        {"p = 2^24 - 1", 0xFFFFFFFFu, 1, 16777215, 32, true},
        {"p = 2^24", 0xFFFFFFFFu, 1, 16777216, 32, false},
        {"m = 8p - 1", 31, 1, 4, 32, false},
        {"m = 8p", 32, 1, 4, 32, true},
        {"m = 0", 0, 1, 1, 32, false},
    };
    const Bytes salt = filled(16, 2);
    for (const Check& c : checks) {
        SCOPED_TRACE(c.what);
        auto check = [&] {
            // Only the parameters are checked, so the valid rows with near 4 GiB of memory are
            // never hashed.
            Argon2id::checkParameters({}, salt, c.m, c.t, c.p, c.tagLength, {}, {});
        };
        if (c.valid) {
            EXPECT_NO_THROW(check());
        } else {
            EXPECT_THROW(check(), Argon2idError);
            // hash must refuse the same parameters before doing any work.
            EXPECT_THROW(Argon2id::hash({}, salt, c.m, c.t, c.p, c.tagLength), Argon2idError);
        }
    }
    // m = 32 with p = 4 is exactly 8p, and T = 4 is the shortest tag allowed, so this smallest
    // request hashes and returns 4 bytes.
    EXPECT_EQ(Argon2id::hash({}, salt, 32, 1, 4, 4).size(), 4u);
}

TEST(Argon2idTest, ErrorIsTheOneInvalidParametersCase)
{
    try {
        // t = 0 alone makes this invalid; the empty salt is accepted elsewhere, so the error comes
        // from the passes.
        Argon2id::hash({}, {}, 8, 0, 1, 32);
        FAIL() << "no error";
    } catch (const Argon2idError& error) {
        EXPECT_EQ(error.kind(), Argon2idError::Kind::InvalidParameters);
        EXPECT_EQ(error, Argon2idError::invalidParameters());
    }
}

// Short and empty salts and an empty password go into H0 as LE32(0) and no bytes, where the
// reference library refuses them; the result is stable and each input still counts.
TEST(Argon2idTest, EmptyPasswordAndShortSaltsAreAccepted)
{
    const Bytes password = filled(8, 1);
    // The same empty inputs hashed twice must agree.
    const std::string emptyBoth = hex(Argon2id::hash({}, {}, 32, 1, 1, 32));
    EXPECT_EQ(emptyBoth, hex(Argon2id::hash({}, {}, 32, 1, 1, 32)));
    // Adding a password, or a single zero byte of salt, must change the tag, so an empty input is
    // not confused with a short one.
    EXPECT_NE(emptyBoth, hex(Argon2id::hash(password, {}, 32, 1, 1, 32)));
    EXPECT_NE(emptyBoth, hex(Argon2id::hash({}, filled(1, 0), 32, 1, 1, 32)));
    // The reference refuses a 3-byte salt, so each supported path is compared against hash
    // instead.
    for (BlockPath path : supportedPaths()) {
        const Case c{{}, filled(3, 9), {}, {}, 64, 2, 2, 32};
        EXPECT_EQ(hex(ours(c, path, 2)), hex(Argon2id::hash({}, c.salt, 64, 2, 2, 32)));
    }
}

// The vault's largest size, and one KiB more: the same 65536 blocks, but H0 holds the
// requested memory, so the tags differ; both agree with the reference.
TEST(Argon2idTest, MemoryIsRoundedDownButHashedAsRequested)
{
    // With p = 4, m is rounded down to a multiple of 4p = 16 blocks: 65537 becomes 65536, the same
    // block count as at the limit.
    Case c{filled(12, 'p'), filled(16, 's'), {}, {}, 65536, 1, 4, 32};
    const Argon2id::Tag atLimit = Argon2id::hash(c.password, c.salt, 65536, 1, 4, 32);
    EXPECT_EQ(hex(atLimit), hex(reference(c)));
    c.memoryKiB = 65537;
    const Argon2id::Tag above = Argon2id::hash(c.password, c.salt, 65537, 1, 4, 32);
    EXPECT_EQ(hex(above), hex(reference(c)));
    // The tags still differ because the requested m, 65536 or 65537, is hashed into H0.
    EXPECT_NE(hex(atLimit), hex(above));
}

// Calls from several threads at once share one pool; those that find it busy work alone,
// and every call gets the same tag.
TEST(Argon2idTest, ConcurrentCallsGiveTheSameTag)
{
    const Case c = rfcCase();
    std::vector<std::future<std::string>> results;
    // Six simultaneous calls, more than one pool can serve at once, so some run while the pool is
    // busy.
    for (int i = 0; i < 6; ++i)
        results.push_back(std::async(std::launch::async, [&] {
            return hex(
                Argon2id::hash(c.password, c.salt, 256, 2, 4, 32, c.secret, c.associatedData));
        }));
    // The calls use m = 256 and t = 2 rather than the vector's 32 and 3, so the expected tag comes
    // from a copy with those values.
    Case bigger = c;
    bigger.memoryKiB = 256;
    bigger.passes = 2;
    const std::string expected = hex(reference(bigger));
    for (auto& result : results)
        EXPECT_EQ(result.get(), expected);
}
