// Argon2id at the vault's cost (64 MiB, 3 passes, 4 lanes): our block paths on one and on
// four threads, beside the reference libargon2 with the same thread counts.
#include "argon2id/Argon2idEngine.h"

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <vector>

using namespace ringlore::Argon2id;

namespace {

// Memory cost in KiB, the unit of libargon2's m_cost. Both benchmarks take these three constants,
// so they do the same work.
constexpr std::uint32_t memoryKiB = 65536;
constexpr std::uint32_t passes = 3;
constexpr std::uint32_t lanes = 4;

const std::vector<std::uint8_t> password(24, 'p');
const std::vector<std::uint8_t> salt(16, 's');

void ours(benchmark::State& state)
{
    // pathsAndThreads supplies the two arguments: the BlockPath as an int, then the thread count.
    const auto path = static_cast<BlockPath>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    // On a CPU without this path's instructions, the case is reported as skipped rather than
    // timed.
    if (!isSupported(path)) {
        state.SkipWithError("this CPU lacks the instructions of this path");
        return;
    }
    std::vector<std::uint8_t> tag(32);
    // Built once, outside the timed loop, so each iteration times computeTag alone, writing the
    // 32-byte tag into the same buffer.
    const Argon2idInputs inputs{password, salt, {}, {}, memoryKiB, passes, lanes};
    for (auto _ : state) {
        computeTag(tag, inputs, path, threads);
        benchmark::DoNotOptimize(tag.data());
    }
}

void reference(benchmark::State& state)
{
    std::vector<std::uint8_t> tag(32);
    // Zero-initialised, so the fields not set below, such as secret, associated data, allocation
    // callbacks and flags, stay null or zero.
    argon2_context context{};
    for (auto _ : state) {
        context.out = tag.data();
        context.outlen = static_cast<std::uint32_t>(tag.size());
        context.pwd = const_cast<std::uint8_t*>(password.data());
        context.pwdlen = static_cast<std::uint32_t>(password.size());
        context.salt = const_cast<std::uint8_t*>(salt.data());
        context.saltlen = static_cast<std::uint32_t>(salt.size());
        context.t_cost = passes;
        context.m_cost = memoryKiB;
        context.lanes = lanes;
        // The thread count, 1 or 4, is the benchmark's only argument; lanes stay at 4 either way.
        context.threads = static_cast<std::uint32_t>(state.range(0));
        context.version = ARGON2_VERSION_13;
        if (argon2_ctx(&context, Argon2_id) != ARGON2_OK)
            state.SkipWithError("libargon2 failed");
        benchmark::DoNotOptimize(tag.data());
    }
}

// Registers six cases, each of the three paths with 1 and then 4 threads, and names the arguments
// path and threads in the output.
void pathsAndThreads(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"path", "threads"});
    for (BlockPath path : {BlockPath::Portable, BlockPath::Ssse3, BlockPath::Avx2})
        for (int threads : {1, 4})
            b->Args({static_cast<int>(path), threads});
}

} // namespace

// Path 0 = portable, 1 = SSSE3, 2 = AVX2. Wall-clock time, as the work is spread over threads.
BENCHMARK(ours)->Apply(pathsAndThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(reference)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
