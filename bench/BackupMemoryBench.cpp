// Peak resident memory of a backup import and export, over what the app held just before,
// against the size of the backup file: a vault of 200 audio clips of 1 MB, through the
// import and export sheets' own flows (the file read, merged and saved; the backup sealed
// and written). Each step runs in a process of its own, so that making the backup and
// setting up the vault leave nothing behind in the one measured:
//   bench_backup_memory           makes the backup in a scratch folder, then measures both;
//   bench_backup_memory make DIR  writes DIR/phone.rlvault;
//   bench_backup_memory import DIR  a new vault DIR/vault.json imports it;
//   bench_backup_memory export DIR  that vault, unlocked, exports DIR/export.rlvault.
// The baseline is the resident size with the vault unlocked, after malloc_trim(0), and the
// peak the high-water mark reset there (/proc/self/clear_refs). Argon2id runs at its cheapest
// cost, so that the figures are those of the backup's own data.
//
// 2026-12-17, Debian 12, gcc 12 Release, a file of 366.8 MB: import 2.51x the file, export
// 1.77x; 7.91x and 10.37x while the backup passed through QString and QJsonDocument copies of
// the whole text.
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeUserPresence.h"
#include "vault/Base64.h"
#include "vault/CryptoBackend.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultStore.h"
#include "vault_ui/backups/ExportForm.h"
#include "vault_ui/backups/ImportForm.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace ringlore;

namespace {

const QString passphrase = QStringLiteral("bench passphrase");
const VaultKdfParams cheapest{8, 1, 1};
constexpr int clips = 200;
constexpr qsizetype clipBytes = 1 << 20;

double megabytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// A field of /proc/self/status, in bytes.
qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').at(0).toLongLong() *
                   1024;
    return -1;
}

// The resident size now, with the high-water mark brought down to it.
qint64 baseline()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        std::fprintf(stderr, "the high-water mark could not be reset\n");
    clear.close();
    return statusBytes("VmRSS:");
}

void report(const char* what, qint64 base, const QString& file)
{
    const qint64 peak = statusBytes("VmHWM:");
    const qint64 size = QFileInfo(file).size();
    std::printf("%s: file %.1f MB, baseline %.1f MB, peak %.1f MB over it: %.2fx the file\n", what,
                megabytes(size), megabytes(base), megabytes(peak - base),
                double(peak - base) / double(size));
}

std::unique_ptr<VaultStore> makeStore(const QString& dir)
{
    VaultStore::Environment env;
    env.secrets = std::make_shared<test::FakeSecretStore>();
    env.presence = std::make_shared<test::FakeUserPresence>();
    return std::make_unique<VaultStore>(dir + QStringLiteral("/vault.json"), cheapest,
                                        std::move(env));
}

// JSON as the phone app writes it: a backslash before every slash.
QByteArray escapedBase64(const QByteArray& bytes)
{
    return bytes.toBase64().replace("/", "\\/");
}

// The phone's backup of a few notes and the clips, sealed by hand with the cheapest cost.
int make(const QString& dir)
{
    QByteArray payload = "{\"collections\":{\"private_notes\":[";
    for (int i = 0; i < 100; ++i)
        payload += (i > 0 ? "," : "") + QByteArray("{\"id\":\"N") + QByteArray::number(i) +
                   "\",\"text\":\"A note of the length a private note has.\"}";
    payload += "],\"private_audio\":[";
    QRandomGenerator generator(7);
    QByteArray clip(clipBytes, Qt::Uninitialized);
    for (int i = 0; i < clips; ++i) {
        generator.fillRange(reinterpret_cast<quint32*>(clip.data()), clip.size() / 4);
        payload += (i > 0 ? "," : "") + QByteArray("{\"id\":\"A") + QByteArray::number(i) +
                   "\",\"name\":\"clip" + QByteArray::number(i) + ".m4a\",\"data\":\"" +
                   escapedBase64(clip) + "\"}";
    }
    payload += "]}}";
    const QByteArray salt(16, 5);
    const QByteArray nonce(12, 9);
    const SecureBytes key = VaultCrypto::deriveKek(passphrase, salt, cheapest);
    const QByteArray sealed = AesGcm(key).seal(bytesOf(nonce), bytesOf(payload));
    QFile file(dir + QStringLiteral("/phone.rlvault"));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("{\"box\":{\"c\":\"" + escapedBase64(sealed) + "\",\"n\":\"" + escapedBase64(nonce) +
               "\"},\"format\":\"rlvault\",\"kdf\":{\"algo\":\"argon2id\",\"m\":8,\"p\":1,\"t\":1},"
               "\"salt\":\"" +
               escapedBase64(salt) + "\",\"v\":1}");
    return file.error() == QFileDevice::NoError ? 0 : 1;
}

int import(const QString& dir)
{
    std::unique_ptr<VaultStore> store = makeStore(dir);
    QCoro::waitFor(store->setupAsync(passphrase, passphrase));
    const QString file = dir + QStringLiteral("/phone.rlvault");
    bool done = false;
    vaultui::ImportForm form(*store, file, [&](const VaultStore::RestoreSummary&) { done = true; });
    form.setSecret(passphrase);
    const qint64 base = baseline();
    QCoro::waitFor(form.runImport());
    report("import", base, file);
    if (!done || store->audios().size() != std::size_t(clips)) {
        std::fprintf(stderr, "the import failed\n");
        return 1;
    }
    return 0;
}

int exportBackup(const QString& dir)
{
    std::unique_ptr<VaultStore> store = makeStore(dir);
    QCoro::waitFor(store->unlockAsync(passphrase));
    if (store->audios().size() != std::size_t(clips)) {
        std::fprintf(stderr, "the vault did not unlock with its clips\n");
        return 1;
    }
    const QString file = dir + QStringLiteral("/export.rlvault");
    vaultui::ExportForm form(*store, {});
    bool written = false;
    QObject::connect(&form, &vaultui::ExportForm::dismissRequested, [&] { written = true; });
    form.setSecret(passphrase);
    form.setConfirm(passphrase);
    const qint64 base = baseline();
    QCoro::waitFor(form.runExport());
    QCoro::waitFor(form.saveLocationChosen(file));
    report("export", base, file);
    if (!written) {
        std::fprintf(stderr, "the export failed\n");
        return 1;
    }
    return 0;
}

// Runs this program on one step; false when it failed.
bool step(const char* name, const QString& dir)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(name), dir});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3) {
        const QString& mode = args[1];
        if (mode == QLatin1String("make"))
            return make(args[2]);
        if (mode == QLatin1String("import"))
            return import(args[2]);
        if (mode == QLatin1String("export"))
            return exportBackup(args[2]);
    }
    QTemporaryDir dir;
    std::printf("Peak resident memory over the baseline, %d clips of 1 MB (goal: at most 3x):\n",
                clips);
    std::fflush(stdout);
    for (const char* name : {"make", "import", "export"})
        if (!step(name, dir.path()))
            return 1;
    return 0;
}
