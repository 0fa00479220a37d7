// The vault store over vaults of 100, 1,000 and 10,000 notes and of 20 audio clips of 1 MB:
// setup, unlock, and changing one record, beside a plain write of a file of the same size.
// Argon2id runs at its cheapest accepted cost so that the record work shows; the setup at
// the full cost is measured on its own.
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeUserPresence.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFile.h"
#include "vault/VaultStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace ringlore;

namespace {

const QString passphrase = QStringLiteral("bench passphrase");
const VaultKdfParams cheapest{8, 1, 1};
constexpr int audioClips = 20;
constexpr qsizetype audioBytes = 1 << 20;

std::unique_ptr<VaultStore> makeStore(const QString& path, VaultKdfParams kdf)
{
    VaultStore::Environment env;
    env.secrets = std::make_shared<test::FakeSecretStore>();
    env.presence = std::make_shared<test::FakeUserPresence>();
    return std::make_unique<VaultStore>(path, kdf, std::move(env));
}

// A payload of `notes` notes, or of the audio clips when notes is 0.
QString payload(int notes)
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
    QByteArray audio(audioBytes, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(audio.data()), audio.size() / 4);
    const QString data = QString::fromLatin1(audio.toBase64());
    for (int i = 0; i < audioClips; ++i)
        records.append(QStringLiteral("{\"id\":\"A%1\",\"name\":\"clip%1.m4a\",\"data\":\"%2\"}")
                           .arg(i)
                           .arg(data));
    return QStringLiteral("{\"collections\":{\"private_notes\":[{\"id\":\"N0\",\"text\":\"n\"}],"
                          "\"private_audio\":[") +
           records.join(u',') + QStringLiteral("]}}");
}

// An unlocked vault filled through one import; notes 0 means the audio clips.
struct FilledVault {
    explicit FilledVault(int notes)
    {
        store = makeStore(dir.filePath(QStringLiteral("vault.json")), cheapest);
        store->setup(passphrase, passphrase);
        const QString text = payload(notes);
        plaintextBytes = text.toUtf8().size();
        const VaultCrypto crypto;
        store->importBackup(crypto.makeBackupEnvelope(text, passphrase, false, 8, 1, 1), passphrase,
                            false);
    }

    QTemporaryDir dir;
    std::unique_ptr<VaultStore> store;
    std::int64_t plaintextBytes = 0;
};

void addSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100)->Arg(1000)->Arg(10000)->Arg(0)->ArgName("notes (0: 20 clips of 1 MB)");
    b->Unit(benchmark::kMillisecond)->MinTime(3);
}

void BM_SetupAtFullCost(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        std::unique_ptr<VaultStore> store =
            makeStore(dir.filePath(QStringLiteral("vault.json")), {65536, 3, 4});
        store->setup(passphrase, passphrase);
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
        store->setup(passphrase, passphrase);
    }
}
BENCHMARK(BM_Setup)->Unit(benchmark::kMillisecond);

void BM_Unlock(benchmark::State& state)
{
    FilledVault vault(int(state.range(0)));
    for (auto _ : state) {
        vault.store->lock();
        vault.store->unlock(passphrase);
        if (vault.store->isLocked())
            state.SkipWithError("unlock failed");
    }
    state.SetBytesProcessed(state.iterations() * vault.plaintextBytes);
}
BENCHMARK(BM_Unlock)->Apply(addSizes);

void BM_ChangeOneRecord(benchmark::State& state)
{
    FilledVault vault(int(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        if (!vault.store->updateNote(QStringLiteral("N0"), QStringLiteral("text %1").arg(++round)))
            state.SkipWithError("update failed");
    }
}
BENCHMARK(BM_ChangeOneRecord)->Apply(addSizes);

// The atomic write of a vault file of the same size: the floor under every change.
void BM_WriteFileOfTheSameSize(benchmark::State& state)
{
    FilledVault vault(int(state.range(0)));
    QFile file(vault.dir.filePath(QStringLiteral("vault.json")));
    file.open(QIODevice::ReadOnly);
    const QByteArray contents = file.readAll();
    const VaultFile target(vault.dir.filePath(QStringLiteral("copy.json")));
    for (auto _ : state)
        target.write(contents);
    state.SetBytesProcessed(state.iterations() * contents.size());
}
BENCHMARK(BM_WriteFileOfTheSameSize)->Apply(addSizes);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
