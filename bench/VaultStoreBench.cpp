// The vault store over vaults of 100, 1,000 and 10,000 notes and of 20 audio clips of 1 MB:
// setup, unlock and changing one record, each beside its floor measured in the same run:
//   - unlock beside the simplest loop that reads the same file, decodes the Base64 of every
//     sealed text and opens it with AES-GCM (one cipher context for all);
//   - changing one record beside a plain durable atomic write of a file of the same size, and
//     forty changes made at once beside one change;
//   - the longest stretch the event loop does not run during one change in a vault of 200 clips
//     of 1 MB, beside the plain durable write of that file; and while this copy takes in the 20
//     clips of 5 MB another copy of the program just imported, beside the plain write of the
//     file that holds them.
// The ratios are printed after the table. Argon2id runs at its cheapest accepted cost so that
// the record work shows; the setup at the full cost is measured on its own. Last, an import
// of a backup of 16,000 empty collections. Each operation runs as the app runs it, as a task
// with its hop to a worker thread and back.
//
// 2026-12-17, Debian 12, gcc 12 Release, 2 or 3 repetitions, several runs: changing one record
// costs 0.92-0.93x the plain write for the clips and 1.65-1.95x for 10,000 notes (main thread
// CPU 0.74 ms per change for 10,000 notes). Forty changes made at once cost 1.7-1.9x one change
// for the clips (3.7-3.9x for 10,000 notes, where each change lists the items again on the main
// thread). The longest stall is 0.4-1.1 ms against a 608-1,070 ms write (0.002x or less); while
// another copy's clips are taken in it is 0.5 ms against a 501 ms write (0.001x; 20 ms beside
// 524 ms on a loaded machine). The write's flush to the disk takes most of the real time here
// and varies from run to run.
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeUserPresence.h"
#include "platform/AtomicFile.h"
#include "support/BackupPayloads.h"
#include "vault/Base64.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <openssl/evp.h>

using namespace ringlore;

namespace {

const QString passphrase = QStringLiteral("bench passphrase");
const VaultKdfParams cheapest{8, 1, 1};
constexpr qsizetype audioBytes = 1 << 20;

// With a writer of its own, the store stands for another copy of the program.
std::unique_ptr<VaultStore> makeStore(const QString& path, VaultKdfParams kdf,
                                      std::shared_ptr<VaultWriter> writer = nullptr)
{
    VaultStore::Environment env;
    env.secrets = std::make_shared<test::FakeSecretStore>();
    env.presence = std::make_shared<test::FakeUserPresence>();
    env.writer = std::move(writer);
    return std::make_unique<VaultStore>(path, kdf, std::move(env));
}

QByteArray backupOf(const QString& payload)
{
    return VaultCrypto().makeBackupEnvelope(test::payloadBytes(payload), passphrase, false,
                                            cheapest.memoryKiB, cheapest.iterations,
                                            cheapest.parallelism);
}

// `clips` audio clips of random bytes, each `bytes` long, as the elements of a payload's
// collection; their ids start with `prefix`.
QString clipRecords(int clips, qsizetype bytes, const QString& prefix)
{
    QByteArray audio(bytes, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(audio.data()), audio.size() / 4);
    const QString data = QString::fromLatin1(audio.toBase64());
    QStringList records;
    for (int i = 0; i < clips; ++i)
        records.append(QStringLiteral("{\"id\":\"%1%2\",\"name\":\"clip%2.m4a\",\"data\":\"%3\"}")
                           .arg(prefix)
                           .arg(i)
                           .arg(data));
    return records.join(u',');
}

// A payload of `notes` notes, or of `clips` audio clips of 1 MB and one note when notes is 0.
QString payload(int notes, int clips)
{
    QStringList records;
    if (notes > 0) {
        for (int i = 0; i < notes; ++i)
            records.append(QStringLiteral("{\"id\":\"N%1\",\"text\":\"Note number %1, a line of "
                                          "text of the length a private note has.\"}")
                               .arg(i));
        return QStringLiteral("{\"collections\":{\"private_notes\":[") + records.join(u',') +
               QStringLiteral("]}}");
    }
    return QStringLiteral("{\"collections\":{\"private_notes\":[{\"id\":\"N0\",\"text\":\"n\"}],"
                          "\"private_audio\":[") +
           clipRecords(clips, audioBytes, QStringLiteral("A")) + QStringLiteral("]}}");
}

// Changes the text of note N0 as its editor does.
QCoro::Task<bool> editFirstNote(VaultStore& store, int round)
{
    const QString id = QStringLiteral("N0");
    return store.updateNoteAsync(id, QStringLiteral("text %1").arg(round),
                                 store.editBase(VaultCollection::notes, id));
}

// An unlocked vault filled through one import: of `notes` notes, or of `clips` audio clips.
struct FilledVault {
    FilledVault(int notes, int clips)
    {
        store = makeStore(path(), cheapest);
        QCoro::waitFor(store->setupAsync(passphrase, passphrase));
        const QString text = payload(notes, clips);
        plaintextBytes = text.toUtf8().size();
        QCoro::waitFor(store->importBackupAsync(backupOf(text), passphrase, false));
    }

    QString path() const { return dir.filePath(QStringLiteral("vault.json")); }

    QByteArray fileBytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    std::unique_ptr<VaultStore> store;
    std::int64_t plaintextBytes = 0;
};

// This copy's vault of one note, unlocked, beside another copy of the program on the same
// file that has just imported clips of 5 MB this copy has not seen yet.
struct TwoCopies {
    static constexpr qsizetype clipBytes = 5 << 20;

    explicit TwoCopies(int clips) : ours(1, 0)
    {
        other = makeStore(ours.path(), cheapest, std::make_shared<VaultWriter>(ours.path()));
        QCoro::waitFor(other->unlockAsync(passphrase));
        const QString text = QStringLiteral("{\"collections\":{\"private_audio\":[") +
                             clipRecords(clips, clipBytes, QStringLiteral("B")) +
                             QStringLiteral("]}}");
        QCoro::waitFor(other->importBackupAsync(backupOf(text), passphrase, false));
    }

    FilledVault ours;
    std::unique_ptr<VaultStore> other;
};

void addSizes(benchmark::internal::Benchmark* b)
{
    b->Args({100, 0})->Args({1000, 0})->Args({10000, 0})->Args({0, 20});
    b->ArgNames({"notes", "clips"})->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
}

// The vault of clips the main thread's longest stall is measured in.
void addBigClips(benchmark::internal::Benchmark* b)
{
    b->Args({0, 200})->ArgNames({"notes", "clips"})->Unit(benchmark::kMillisecond);
}

void BM_SetupAtFullCost(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        std::unique_ptr<VaultStore> store =
            makeStore(dir.filePath(QStringLiteral("vault.json")), {65536, 3, 4});
        QCoro::waitFor(store->setupAsync(passphrase, passphrase));
        if (store->isLocked())
            state.SkipWithError("setup failed");
    }
}
BENCHMARK(BM_SetupAtFullCost)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Setup(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        std::unique_ptr<VaultStore> store =
            makeStore(dir.filePath(QStringLiteral("vault.json")), cheapest);
        QCoro::waitFor(store->setupAsync(passphrase, passphrase));
    }
}
BENCHMARK(BM_Setup)->Unit(benchmark::kMillisecond);

void BM_Unlock(benchmark::State& state)
{
    FilledVault vault(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming(); // locking drops what the last unlock read
        vault.store->lock();
        state.ResumeTiming();
        QCoro::waitFor(vault.store->unlockAsync(passphrase));
        if (vault.store->isLocked())
            state.SkipWithError("unlock failed");
    }
    state.SetBytesProcessed(state.iterations() * vault.plaintextBytes);
}
BENCHMARK(BM_Unlock)->Apply(addSizes);

// The floor under unlock: read the file, and for every sealed text in its records decode the
// Base64 of "n" and "c" and open it, with one cipher context throughout. It knows where the
// records start and what each sealed text looks like; it parses nothing and reads no item.
void BM_SimplestUnlockLoop(benchmark::State& state)
{
    FilledVault vault(int(state.range(0)), int(state.range(1)));
    const SecureBytes key = VaultCrypto().unwrapWithPassphrase(
        VaultCrypto::decodeKeyring(
            QJsonDocument::fromJson(vault.fileBytes()).object().value(u"keyring").toString()),
        passphrase);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nullptr);
    // In the file a sealed text reads {\"c\":\"…\",\"n\":\"…\"}, with each '/' written \\/.
    const QByteArray cStart = "\\\"c\\\":\\\"";
    const QByteArray nStart = "\\\"n\\\":\\\"";
    QByteArray cipherText;
    QByteArray nonce;
    std::vector<unsigned char> plaintext;
    // The Base64 of the value that starts at `at`, decoded where it stands into `out`; the
    // value ends before the \" of its closing quotation mark.
    auto decode = [&](const QByteArray& file, qsizetype at, QByteArray& out) {
        const qsizetype end = file.indexOf('"', at) - 1;
        Base64::decodeInto(QByteArrayView(file).sliced(at, end - at), "\\\\", out);
        return end;
    };
    std::int64_t opened = 0;
    for (auto _ : state) {
        QFile file(vault.path());
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        qsizetype at = bytes.indexOf("\"records\"");
        while ((at = bytes.indexOf(cStart, at)) >= 0) {
            at = decode(bytes, at + cStart.size(), cipherText);
            at = decode(bytes, bytes.indexOf(nStart, at) + nStart.size(), nonce);
            const int length = int(cipherText.size()) - 16;
            plaintext.resize(std::size_t(length));
            int written = 0;
            const bool ok =
                EVP_DecryptInit_ex(context.get(), nullptr, nullptr, nullptr,
                                   reinterpret_cast<const unsigned char*>(nonce.constData())) ==
                    1 &&
                EVP_DecryptUpdate(context.get(), plaintext.data(), &written,
                                  reinterpret_cast<const unsigned char*>(cipherText.constData()),
                                  length) == 1 &&
                EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, 16,
                                    cipherText.data() + length) == 1 &&
                EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &written) == 1;
            if (!ok)
                state.SkipWithError("a record did not open");
            ++opened;
        }
    }
    state.SetBytesProcessed(state.iterations() * vault.plaintextBytes);
    state.counters["records"] = benchmark::Counter(double(opened) / double(state.iterations()));
}
BENCHMARK(BM_SimplestUnlockLoop)->Apply(addSizes);

// Runs `work` while the event loop turns, and gives the longest stretch it did not turn.
template <typename Work> std::chrono::steady_clock::duration longestStall(Work work)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    Clock::time_point last = Clock::now();
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    turns.start(0);
    last = Clock::now();
    work();
    return std::max(longest, Clock::now() - last);
}

void BM_ChangeOneRecord(benchmark::State& state)
{
    FilledVault vault(int(state.range(0)), int(state.range(1)));
    int round = 0;
    for (auto _ : state) {
        if (!QCoro::waitFor(editFirstNote(*vault.store, ++round)))
            state.SkipWithError("update failed");
    }
}
BENCHMARK(BM_ChangeOneRecord)->Apply(addSizes);

// The longest stretch the event loop does not run while one record changes: all the main
// thread does for the change (sealing, listing the items again, taking in what the writer
// said), from the call until the change is in the file.
void BM_LongestStallDuringAChange(benchmark::State& state)
{
    FilledVault vault(int(state.range(0)), int(state.range(1)));
    int round = 0;
    for (auto _ : state) {
        const auto stall = longestStall([&] {
            if (!QCoro::waitFor(editFirstNote(*vault.store, ++round)))
                state.SkipWithError("update failed");
        });
        state.SetIterationTime(std::chrono::duration<double>(stall).count());
    }
}
BENCHMARK(BM_LongestStallDuringAChange)->Apply(addBigClips)->UseManualTime()->Iterations(10);

// Forty changes made at once, each over the one before it: the writer takes those queued
// while it writes into its next write.
void BM_FortyChangesAtOnce(benchmark::State& state)
{
    FilledVault vault(int(state.range(0)), int(state.range(1)));
    int round = 0;
    for (auto _ : state) {
        std::vector<QCoro::Task<bool>> changes;
        for (int i = 0; i < 40; ++i)
            changes.push_back(editFirstNote(*vault.store, ++round));
        for (QCoro::Task<bool>& change : changes)
            if (!QCoro::waitFor(std::move(change)))
                state.SkipWithError("a change was not kept");
    }
}
BENCHMARK(BM_FortyChangesAtOnce)
    ->Args({10000, 0})
    ->Args({0, 20})
    ->ArgNames({"notes", "clips"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3)
    ->UseRealTime();

// The longest stretch the event loop does not run while this copy takes in the clips another
// copy imported: its next change reads them with the file, opens them on a worker and shows
// them, all before the change ends.
void BM_LongestStallTakingInAnotherCopysClips(benchmark::State& state)
{
    const int clips = int(state.range(0));
    for (auto _ : state) {
        TwoCopies copies(clips);
        const auto stall = longestStall([&] {
            if (!QCoro::waitFor(editFirstNote(*copies.ours.store, 1)) ||
                copies.ours.store->audios().size() != std::size_t(clips))
                state.SkipWithError("the other copy's clips were not taken in");
        });
        state.SetIterationTime(std::chrono::duration<double>(stall).count());
    }
}
BENCHMARK(BM_LongestStallTakingInAnotherCopysClips)
    ->Arg(20)
    ->ArgName("clips")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// Plain durable replaces of a copy of the vault's file beside it, as often as the state asks.
void writePlainCopies(benchmark::State& state, const FilledVault& vault)
{
    const QByteArray contents = vault.fileBytes();
    const QString target = vault.dir.filePath(QStringLiteral("copy.json"));
    for (auto _ : state) {
        if (!AtomicFile::write(target, contents))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * contents.size());
}

// Its floor: a plain durable replace of a file the size of the vault file with those clips.
void BM_PlainAtomicWriteOfTwoCopies(benchmark::State& state)
{
    const TwoCopies copies(int(state.range(0)));
    writePlainCopies(state, copies.ours);
}
BENCHMARK(BM_PlainAtomicWriteOfTwoCopies)
    ->Arg(20)
    ->ArgName("clips")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// The floor under every change: a plain durable replace of a file of the vault file's size.
void BM_PlainAtomicWrite(benchmark::State& state)
{
    const FilledVault vault(int(state.range(0)), int(state.range(1)));
    writePlainCopies(state, vault);
}
BENCHMARK(BM_PlainAtomicWrite)->Apply(addSizes);
BENCHMARK(BM_PlainAtomicWrite)->Apply(addBigClips)->UseRealTime()->Iterations(10);

// A backup whose payload holds 16,000 collections, each an empty array.
void BM_ImportEmptyCollections(benchmark::State& state)
{
    QTemporaryDir dir;
    std::unique_ptr<VaultStore> store =
        makeStore(dir.filePath(QStringLiteral("vault.json")), cheapest);
    QCoro::waitFor(store->setupAsync(passphrase, passphrase));
    QStringList collections;
    for (int i = 0; i < state.range(0); ++i)
        collections.append(QStringLiteral("\"collection %1\":[]").arg(i));
    const QByteArray backup = backupOf(QStringLiteral("{\"collections\":{") +
                                       collections.join(u',') + QStringLiteral("}}"));
    for (auto _ : state)
        QCoro::waitFor(store->importBackupAsync(backup, passphrase, false));
}
BENCHMARK(BM_ImportEmptyCollections)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console table, then each measurement beside its floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        // With repetitions, the fastest of each: the one least disturbed by other work.
        for (const Run& run : reports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const auto [time, added] = m_times.try_emplace(
                {run.run_name.function_name, run.run_name.args}, run.GetAdjustedRealTime());
            if (!added)
                time->second = std::min(time->second, run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (real time, the fastest repetition of each; goal at most 2x, "
                    "1.3x for the change in the vault of clips, 3x for forty changes at once "
                    "in the vault of clips, 0.2x for the longest stalls):\n");
        ratio("BM_Unlock", "BM_SimplestUnlockLoop");
        ratio("BM_ChangeOneRecord", "BM_PlainAtomicWrite");
        ratio("BM_FortyChangesAtOnce", "BM_ChangeOneRecord");
        ratio("BM_LongestStallDuringAChange", "BM_PlainAtomicWrite");
        ratio("BM_LongestStallTakingInAnotherCopysClips", "BM_PlainAtomicWriteOfTwoCopies");
    }

private:
    void ratio(const std::string& measured, const std::string& floor)
    {
        for (const auto& [key, time] : m_times) {
            if (key.first != measured)
                continue;
            const auto base = m_times.find({floor, key.second});
            if (base != m_times.end())
                std::printf("  %s / %s  %s: %.3f / %.3f ms = %.2fx\n", measured.c_str(),
                            floor.c_str(), key.second.c_str(), time, base->second,
                            time / base->second);
        }
    }

    std::map<std::pair<std::string, std::string>, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
