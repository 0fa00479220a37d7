// The vault's strict Base64 beside QByteArray::fromBase64Encoding and toBase64, each pair on
// the same input:
//   - decoding the sealed texts of 2,000 records as the vault file holds them (a '/' written
//     \\/), and of one audio clip of 1 MB;
//   - decoding the plain Base64 of a 1 MB clip, as the player gets it;
//   - encoding the 2,000 ciphertexts with their slashes escaped, as sealing them writes them.
// Qt's decoder takes missing padding and stray bits, so its cases add what makes it as strict
// (a length in whole groups, a last group that encodes back to itself), and take the escapes
// out first.
#include "vault/Base64.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

using namespace ringlore;

namespace {

constexpr QByteArrayView storedEscape("\\\\");

QByteArray randomBytes(QRandomGenerator& random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray escapedBase64(const QByteArray& bytes)
{
    return bytes.toBase64().replace("/", "\\\\/");
}

// Ciphertexts with their tags, of the sizes records have: 40 to 700 bytes of text each.
const std::vector<QByteArray>& recordCipherTexts()
{
    static const std::vector<QByteArray> made = [] {
        QRandomGenerator random(21);
        std::vector<QByteArray> texts;
        for (int i = 0; i < 2000; ++i)
            texts.push_back(randomBytes(random, 56 + random.bounded(660)));
        return texts;
    }();
    return made;
}

const QByteArray& clip()
{
    static const QByteArray made = [] {
        QRandomGenerator random(22);
        return randomBytes(random, 1 << 20);
    }();
    return made;
}

// The Base64 of each input, its slashes escaped as the vault file holds them.
std::vector<QByteArray> storedTexts(int inputs)
{
    std::vector<QByteArray> texts;
    if (inputs == 0)
        texts.push_back(escapedBase64(clip()));
    else
        for (const QByteArray& bytes : recordCipherTexts())
            texts.push_back(escapedBase64(bytes));
    return texts;
}

qsizetype totalSize(const std::vector<QByteArray>& texts)
{
    qsizetype size = 0;
    for (const QByteArray& text : texts)
        size += text.size();
    return size;
}

// Qt's decoder made as strict as ours.
std::optional<QByteArray> qtStrict(QByteArray text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const QByteArray lastGroup = text.right(4);
    QByteArray::FromBase64Result result =
        QByteArray::fromBase64Encoding(std::move(text), QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype lastBytes = result.decoded.size() % 3 == 0 ? 3 : result.decoded.size() % 3;
    if (!result ||
        (!lastGroup.isEmpty() && result.decoded.right(lastBytes).toBase64() != lastGroup))
        return std::nullopt;
    return std::move(result.decoded);
}

void inputArgs(benchmark::internal::Benchmark* b)
{
    b->Arg(2000)->Arg(0)->ArgName("records (0: a clip of 1 MB)")->Unit(benchmark::kMicrosecond);
}

void BM_DecodeStored_Base64(benchmark::State& state)
{
    const std::vector<QByteArray> texts = storedTexts(int(state.range(0)));
    QByteArray out;
    for (auto _ : state) {
        for (const QByteArray& text : texts)
            if (!Base64::decodeInto(text, storedEscape, out))
                state.SkipWithError("a text did not decode");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * totalSize(texts));
}
BENCHMARK(BM_DecodeStored_Base64)->Apply(inputArgs);

void BM_DecodeStored_Qt(benchmark::State& state)
{
    const std::vector<QByteArray> texts = storedTexts(int(state.range(0)));
    for (auto _ : state) {
        for (const QByteArray& text : texts) {
            const std::optional<QByteArray> out = qtStrict(QByteArray(text).replace("\\\\/", "/"));
            if (!out)
                state.SkipWithError("a text did not decode");
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetBytesProcessed(state.iterations() * totalSize(texts));
}
BENCHMARK(BM_DecodeStored_Qt)->Apply(inputArgs);

void BM_DecodeClip_Base64(benchmark::State& state)
{
    const QByteArray text = clip().toBase64();
    for (auto _ : state) {
        const std::optional<QByteArray> out = Base64::decodeStrict(QByteArrayView(text));
        if (!out)
            state.SkipWithError("the clip did not decode");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DecodeClip_Base64)->Unit(benchmark::kMicrosecond);

void BM_DecodeClip_Qt(benchmark::State& state)
{
    const QByteArray text = clip().toBase64();
    for (auto _ : state) {
        const std::optional<QByteArray> out = qtStrict(text);
        if (!out)
            state.SkipWithError("the clip did not decode");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_DecodeClip_Qt)->Unit(benchmark::kMicrosecond);

void BM_EncodeStored_Base64(benchmark::State& state)
{
    QByteArray out;
    for (auto _ : state) {
        for (const QByteArray& bytes : recordCipherTexts()) {
            out.clear();
            Base64::append(out, bytesOf(bytes), storedEscape);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodeStored_Base64)->Unit(benchmark::kMicrosecond);

void BM_EncodeStored_Qt(benchmark::State& state)
{
    QByteArray out;
    for (auto _ : state) {
        for (const QByteArray& bytes : recordCipherTexts()) {
            out.clear();
            out += escapedBase64(bytes);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodeStored_Qt)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
