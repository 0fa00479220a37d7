// The committed files under tests/data/vault were written by this program: a vault file and
// two backups, one sealed with a passphrase and one with the vault's recovery key. Reading
// them back catches a change of format that would strand existing vaults and backups;
// writing them again, with the same randomness, catches a change in what is written.
// RINGLORE_UPDATE_GOLDEN=1 writes them anew after a deliberate change of format.
#include "VaultStoreFixture.h"
#include "fakes/RandomBackends.h"
#include "support/BackupPayloads.h"
#include "support/FileContents.h"
#include "vault/VaultAuthError.h"

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Every golden file is read from and written to this directory, which is fixed at build time.
const QString dataDir = QStringLiteral(RINGLORE_VAULT_TEST_DATA);
const QString goldenPassphrase = QStringLiteral("golden passphrase");
// Setup must produce exactly this recovery key from the scripted randomness, and writeGoldenFiles
// checks that it does; the open test passes it in lower case, so recovery-key unlock is expected
// to accept either case.
const QString goldenRecoveryKey = QStringLiteral("EI5P-TCV4-GAGF-O56W-VHQP-YDAL-MURE-P2RZ");
const QString backupPassphrase = QStringLiteral("golden backup");

// What the phone app sent: records of the collections the Mac only reads, a note with
// members the Mac does not write, and a collection the Mac does not know.
const QString phonePayload = QStringLiteral(
    "{\"collections\":{"
    "\"private_notes\":[{\"id\":\"P-NOTE\",\"text\":\"From the phone\",\"personRef\":\"person-1\","
    "\"audioRef\":\"A1\",\"big\":123456789012345678901234}],"
    "\"private_drafts\":[{\"id\":\"D1\",\"summary\":\"\",\"text\":\"Draft text\"}],"
    "\"private_audio\":[{\"id\":\"A1\",\"name\":\"memo.wav\",\"data\":\"UklGRg==\"}],"
    "\"phone_only\":[{\"id\":\"X1\",\"kind\":\"unknown\"}]}}");

// Returns the same byte for the same position on every run, so every salt, nonce and key drawn
// during setup and sealing is reproducible; it multiplies the position, folds the high bits down
// with an xor-shift, multiplies again and keeps the top eight bits.
std::uint8_t scriptedByte(std::size_t position)
{
    std::uint64_t x = (position + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return std::uint8_t(x >> 56);
}

// The three byte blobs that the write test compares against the committed files.
struct GoldenFiles {
    QByteArray vault;
    QByteArray passphraseBackup;
    QByteArray recoveryBackup;
};

class VaultGoldenTest : public VaultStoreTest {
protected:
    // Builds the golden vault through the store with fixed randomness and ids.
    GoldenFiles writeGoldenFiles()
    {
        // One scripted backend serves both the store and the VaultCrypto below, so every random
        // draw follows one fixed sequence and the output bytes depend on the order of calls.
        ScriptedRandomBackend random(scriptedByte);
        VaultStore::Environment env;
        env.secrets = secrets;
        env.presence = presence;
        env.crypto = &random;
        // Ids count up from one, zero-padded to twelve digits, so the first call gives
        // 00000000-0000-4000-8000-000000000001; the note, contact and two promises therefore
        // receive ids 1, 2, 3 and 4, which expectGoldenItems relies on.
        int next = 0;
        env.newId = [&next] {
            return QStringLiteral("00000000-0000-4000-8000-%1")
                .arg(++next, 12, 10, QLatin1Char('0'));
        };
        VaultStore store(vaultPath(), cheapKdf, env);
        // Setup runs first, so the recovery key is drawn from the start of the scripted sequence;
        // moving any call before it would change the key and fail the check below.
        runTask(store.setupAsync(goldenPassphrase, goldenPassphrase));
        EXPECT_EQ(store.lastRecoveryKey(), goldenRecoveryKey)
            << store.lastRecoveryKey().value_or(QString()).toStdString();
        runTask(store.addNoteAsync(
            QStringLiteral("A note with \"quotes\", a / slash and\na second line")));
        runTask(store.addContactAsync(QStringLiteral("Ada Lovelace"),
                                      QStringLiteral("+44 20 7946 0000")));
        runTask(store.addPromiseAsync(QStringLiteral("Call back")));
        runTask(store.addPromiseAsync(QStringLiteral("Send the draft")));
        // expectGoldenItems expects "Call back" to end up done and "Send the draft" not.
        runTask(store.togglePromiseAsync(store.promises().at(0).id));
        const VaultCrypto crypto(random);
        // Importing the phone's payload puts records from another device into the vault, including
        // a collection the store does not know, so the golden files cover records the Mac only
        // carries.
        runTask(
            store.importBackupAsync(crypto.makeBackupEnvelope(payloadBytes(phonePayload),
                                                              backupPassphrase, false, 64, 1, 1),
                                    backupPassphrase, false));
        const QByteArray exported = runTask(store.exportBackupAsync(backupPassphrase));
        // The exported backup is opened and its payload resealed under the recovery key, so both
        // golden backups carry the same payload and differ only in their secret.
        SecureBytes payload = crypto.openBackupEnvelope(exported, backupPassphrase, false);
        const QByteArray byRecoveryKey =
            crypto.makeBackupEnvelope(std::move(payload), goldenRecoveryKey, true, 64, 1, 1);
        // The vault file is read only after the export, so it holds the state after every step
        // above.
        return {fileBytes(), exported, byRecoveryKey};
    }

    // Both the open test and the import test call this, so opening the vault and restoring either
    // backup must yield the same items.
    static void expectGoldenItems(const VaultStore& store)
    {
        EXPECT_EQ(store.contacts(),
                  (std::vector<VaultContactItem>{
                      {QStringLiteral("00000000-0000-4000-8000-000000000002"),
                       QStringLiteral("Ada Lovelace"), QStringLiteral("+44 20 7946 0000")}}));
        // Notes are sorted by id before comparing, so the check does not depend on the order the
        // store returns them in; the generated id sorts before "P-NOTE".
        std::vector<VaultNoteItem> notes = store.notes();
        std::sort(notes.begin(), notes.end(),
                  [](const VaultNoteItem& a, const VaultNoteItem& b) { return a.id < b.id; });
        EXPECT_EQ(notes,
                  (std::vector<VaultNoteItem>{
                      {QStringLiteral("00000000-0000-4000-8000-000000000001"),
                       QStringLiteral("A note with \"quotes\", a / slash and\na second line"),
                       QString(), QString()},
                      {QStringLiteral("P-NOTE"), QStringLiteral("From the phone"),
                       QStringLiteral("person-1"), QStringLiteral("A1")}}));
        // Promises are compared in the order the store returns them, with id 4 ahead of id 3.
        std::vector<VaultPromiseItem> promises = store.promises();
        EXPECT_EQ(promises, (std::vector<VaultPromiseItem>{
                                {QStringLiteral("00000000-0000-4000-8000-000000000004"),
                                 QStringLiteral("Send the draft"), false, QString()},
                                {QStringLiteral("00000000-0000-4000-8000-000000000003"),
                                 QStringLiteral("Call back"), true, QString()}}));
        EXPECT_EQ(store.drafts(), (std::vector<VaultDraftItem>{
                                      {QStringLiteral("D1"), QStringLiteral("Draft text")}}));
        EXPECT_EQ(store.audios(),
                  (std::vector<VaultAudioItem>{{QStringLiteral("A1"), QStringLiteral("memo.wav"),
                                                QString(), QByteArray("UklGRg==")}}));
    }
};

} // namespace

TEST_F(VaultGoldenTest, GoldenVaultOpensWithItsPassphraseAndRecoveryKey)
{
    // Copies the committed vault to the fixture's vault path before the store is made.
    writeFile(fileContents(dataDir + QStringLiteral("/vault.json")));
    std::unique_ptr<VaultStore> store = makeStore();
    ASSERT_TRUE(store->isSetup());
    runTask(store->unlockAsync(goldenPassphrase));
    ASSERT_FALSE(store->isLocked());
    expectGoldenItems(*store);
    // Locks between the two unlocks, so the recovery-key unlock starts from a locked store.
    store->lock();
    runTask(store->unlockWithRecoveryKeyAsync(goldenRecoveryKey.toLower()));
    ASSERT_FALSE(store->isLocked());
    expectGoldenItems(*store);
    // The record the Mac does not read is still as the phone wrote it.
    EXPECT_EQ(fileRecords(QStringLiteral("phone_only")).size(), 1);
}

TEST_F(VaultGoldenTest, GoldenBackupsImportIntoAnotherVault)
{
    const std::tuple<const char*, QString, bool> backups[] = {
        {"/backup-passphrase.rlvault", backupPassphrase, false},
        {"/backup-recovery-key.rlvault", goldenRecoveryKey, true},
    };
    for (const auto& [file, secret, isRecovery] : backups) {
        SCOPED_TRACE(file);
        // Removing the previous vault gives each backup a fresh vault to import into.
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> store = makeVault();
        const QByteArray text = fileContents(dataDir + QString::fromUtf8(file));
        // A secret with one extra character must be rejected with VaultAuthError, and the correct
        // import after it must still succeed.
        EXPECT_THROW(runTask(store->importBackupAsync(text, secret + u'x', isRecovery)),
                     VaultAuthError);
        EXPECT_EQ(runTask(store->importBackupAsync(text, secret, isRecovery)),
                  (VaultStore::RestoreSummary{8, 6}));
        expectGoldenItems(*store);
    }
}

TEST_F(VaultGoldenTest, WritingTheSameVaultAgainGivesTheGoldenFiles)
{
    const GoldenFiles written = writeGoldenFiles();
    const std::pair<const char*, QByteArray> files[] = {
        {"/vault.json", written.vault},
        {"/backup-passphrase.rlvault", written.passphraseBackup},
        {"/backup-recovery-key.rlvault", written.recoveryBackup},
    };
    for (const auto& [name, bytes] : files) {
        const QString path = dataDir + QString::fromUtf8(name);
        // With the variable set, each file is overwritten and the comparison is skipped.
        if (qEnvironmentVariableIsSet("RINGLORE_UPDATE_GOLDEN")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            continue;
        }
        // The file name is streamed into the failure message, so a mismatch names the file that
        // differs.
        EXPECT_EQ(bytes, fileContents(path)) << name;
    }
}
