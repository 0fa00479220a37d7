/*
 * Exercises the vault store's whole life: construction, setup, unlocking by passphrase, by
 * recovery key and by the keychain copy, locking, and switching that copy on and off. Stores come
 * from the fixture's makeStore and makeVault over one vault path, with the fake secret store
 * `secrets` and the fake presence check `presence`, and runTask drives each coroutine to its end.
 * Within a test, the vault file and the fake secret store outlive each store, so a store made
 * later sees what an earlier one left. Most refusal cases also check that the file, the keychain
 * copy and the shown recovery key are left as they were.
 */
#include "VaultStoreFixture.h"
#include "vault/VaultCrypto.h"

#include <QRegularExpression>
#include <functional>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Adds two helpers over the shared fixture: one builds a vault with a known record, the other
// reads the keychain copy directly.
class VaultLifecycleTest : public VaultStoreTest {
protected:
    // A vault with one note, locked again, and its recovery key.
    QString makeLockedVaultWithNote()
    {
        std::unique_ptr<VaultStore> store = makeVault();
        // The recovery key is read from the store that ran the setup, before it goes out of scope
        // at return; later stores in a test reopen the vault from the file.
        const QString recoveryKey = store->lastRecoveryKey().value_or(QString());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros may only be used in functions
        // that return void.
        EXPECT_TRUE(runTask(store->addNoteAsync(QStringLiteral("remember"))));
        return recoveryKey;
    }

    std::optional<QByteArray> keychainCopy() const
    {
        // Reads the copy under the same service and account the store uses, so tests can check the
        // secret store itself rather than trusting biometricEnabled.
        return secrets->peek(VaultKeychain::service, VaultKeychain::account);
    }
};

} // namespace

TEST_F(VaultLifecycleTest, NewStoreStartsLockedAndReportsTheKeychainCopyWithoutReadingTheFile)
{
    std::unique_ptr<VaultStore> fresh = makeStore();
    EXPECT_TRUE(fresh->isLocked());
    EXPECT_FALSE(fresh->isSetup());
    EXPECT_FALSE(fresh->biometricEnabled());
    EXPECT_EQ(fresh->error(), std::nullopt);
    EXPECT_TRUE(QFileInfo(vaultPath()).dir().exists());
    // The vault's directory is made at construction with owner-only permissions (0700), before any
    // setup.
    EXPECT_EQ(permissionBits(QFileInfo(vaultPath()).path()), 0700);

    secrets->store(VaultKeychain::service, VaultKeychain::account, QByteArray(32, 1));
    // A garbage file with no error and no prompt shows that construction does not parse the file:
    // isSetup comes true here, and biometricEnabled reflects only the keychain entry.
    writeFile("not even json");
    std::unique_ptr<VaultStore> store = makeStore();
    EXPECT_TRUE(store->isLocked());
    EXPECT_TRUE(store->isSetup());
    EXPECT_TRUE(store->biometricEnabled());
    EXPECT_EQ(presence->prompts, 0);
}

TEST_F(VaultLifecycleTest, SetupCreatesAnUnlockedVaultAndShowsTheRecoveryKeyUntilLocked)
{
    secrets->store(VaultKeychain::service, VaultKeychain::account, QByteArray(32, 1));
    std::unique_ptr<VaultStore> store = makeStore();
    ASSERT_TRUE(store->biometricEnabled());

    // The keychain entry planted above belongs to no vault this setup makes, which is what the
    // biometricEnabled check below relies on.
    runTask(store->setupAsync(passphrase, passphrase));
    EXPECT_FALSE(store->isLocked());
    EXPECT_TRUE(store->isSetup());
    EXPECT_EQ(store->error(), std::nullopt);
    // Eight groups of four characters from A–Z and 2–7, joined by seven hyphens, so the key is 4·8
    // + 7 = 39 characters long.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([A-Z2-7]{4}-){7}[A-Z2-7]{4}$"))
                    .match(store->lastRecoveryKey().value_or(QString()))
                    .hasMatch());
    // A new vault never inherits the copy of an earlier key.
    EXPECT_FALSE(store->biometricEnabled());
    // Setup removes the planted entry from the secret store itself, not only the flag.
    EXPECT_EQ(keychainCopy(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(vaultPath()));

    // The recovery key stays visible through later changes; only lock clears it.
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("a note"))));
    EXPECT_TRUE(store->lastRecoveryKey());
    store->lock();
    EXPECT_EQ(store->lastRecoveryKey(), std::nullopt);
    EXPECT_TRUE(store->isSetup());
}

TEST_F(VaultLifecycleTest, SetupRefusalsChangeNothing)
{
    // Each case names the pair typed and the exact error text expected.
    struct Case {
        const char* name;
        QString passphrase;
        QString confirmation;
        const char* error;
    };
    // The first two cases show that the confirmation is compared as typed, with no trimming and no
    // case folding; the last two pairs match yet are refused with the creation error instead.
    const Case cases[] = {
        {"trailing space", passphrase, passphrase + u' ', "Passphrases do not match"},
        {"letter case", passphrase, passphrase.toUpper(), "Passphrases do not match"},
        {"only spaces", QStringLiteral("      "), QStringLiteral("      "),
         "Could not create vault"},
        {"five characters", QStringLiteral(" abcde "), QStringLiteral(" abcde "),
         "Could not create vault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store per case, so a refusal in one case cannot leave state that masks the next.
        std::unique_ptr<VaultStore> store = makeStore();
        runTask(store->setupAsync(c.passphrase, c.confirmation));
        EXPECT_EQ(store->error(), QString::fromUtf8(c.error));
        EXPECT_TRUE(store->isLocked());
        EXPECT_FALSE(store->isSetup());
        EXPECT_EQ(store->lastRecoveryKey(), std::nullopt);
        // No vault file is written for any refused case.
        EXPECT_FALSE(QFileInfo::exists(vaultPath()));
    }

    // Canonically equivalent texts match: "é" precomposed and as e with a combining accent.
    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->setupAsync(QStringLiteral("caf\u00e9 au lait"),
                              QStringLiteral("cafe\u0301 au lait")));
    EXPECT_FALSE(store->isLocked());
}

TEST_F(VaultLifecycleTest, SetupNeverReplacesAnExistingVault)
{
    makeLockedVaultWithNote();
    // Snapshot of the file, so the check below can show that the refused setup did not touch a
    // single byte.
    const QByteArray before = fileBytes();
    // A store made before the vault existed still believes there is none.
    std::unique_ptr<VaultStore> store = makeStore();
    // A setup over an existing vault is refused with the generic creation error; the store stays
    // locked but reports setup.
    runTask(store->setupAsync(QStringLiteral("another passphrase"),
                              QStringLiteral("another passphrase")));
    EXPECT_EQ(store->error(), QStringLiteral("Could not create vault"));
    EXPECT_TRUE(store->isLocked());
    EXPECT_TRUE(store->isSetup());
    EXPECT_EQ(fileBytes(), before);
}

// The copy of an earlier vault's key must never sit beside the new vault, even for a moment
// that a crash could make last.
TEST_F(VaultLifecycleTest, SetupRemovesTheEarlierKeyCopyBeforeTheNewVaultExists)
{
    // Records, at each removal from the secret store, whether the vault file already existed, so
    // the test can see the order of the two steps.
    class WatchingSecretStore : public FakeSecretStore {
    public:
        explicit WatchingSecretStore(QString vault) : m_vault(std::move(vault)) {}
        void remove(const QString& service, const QString& account) override
        {
            vaultExistedAtRemoval.push_back(QFileInfo::exists(m_vault));
            FakeSecretStore::remove(service, account);
        }
        std::vector<bool> vaultExistedAtRemoval;

    private:
        QString m_vault;
    };
    auto watching = std::make_shared<WatchingSecretStore>(vaultPath());
    watching->store(VaultKeychain::service, VaultKeychain::account, QByteArray(32, 1));
    VaultStore::Environment env;
    env.secrets = watching;
    env.presence = presence;
    // Built by hand rather than through makeStore so the watching secret store is the one the
    // store uses.
    VaultStore store(vaultPath(), cheapKdf, env);

    runTask(store.setupAsync(passphrase, passphrase));
    ASSERT_FALSE(store.isLocked());
    // Exactly one removal, and it happened while the vault file did not exist yet.
    EXPECT_EQ(watching->vaultExistedAtRemoval, std::vector<bool>{false});
    EXPECT_FALSE(watching->peek(VaultKeychain::service, VaultKeychain::account));
}

TEST_F(VaultLifecycleTest, SetupThatCannotWriteTheFileLeavesNoVaultBehind)
{
    // A file where the vault's directory should be.
    QFile blocker(home.path() + QStringLiteral("/blocker"));
    // An empty file at the path where the vault's folder would go makes creating that folder, and
    // so writing the vault, fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    VaultStore::Environment env;
    env.secrets = secrets;
    env.presence = presence;
    VaultStore store(home.path() + QStringLiteral("/blocker/vault.json"), cheapKdf, env);

    runTask(store.setupAsync(passphrase, passphrase));
    EXPECT_EQ(store.error(), QStringLiteral("Could not create vault"));
    EXPECT_TRUE(store.isLocked());
    EXPECT_FALSE(store.isSetup());
    EXPECT_EQ(store.lastRecoveryKey(), std::nullopt);
    // The failed setup leaves the store locked, so a change is refused too.
    EXPECT_FALSE(runTask(store.addNoteAsync(QStringLiteral("lost?"))));
}

TEST_F(VaultLifecycleTest, UnlocksByPassphraseAndEveryFormOfTheRecoveryKey)
{
    const QString recoveryKey = makeLockedVaultWithNote();
    // The recovery key in four more spellings: upper case as shown, lower case, the normalized
    // bare form and with spaces instead of hyphens.
    const QString bare = VaultCrypto::normalizeRecoveryKey(recoveryKey);
    const QString spaced = QString(recoveryKey).replace(u'-', u' ');
    const std::pair<bool, QString> secrets[] = {
        {false, passphrase}, {true, recoveryKey}, {true, recoveryKey.toLower()},
        {true, bare},        {true, spaced},
    };
    for (const auto& [isRecovery, secret] : secrets) {
        SCOPED_TRACE(secret.toStdString());
        std::unique_ptr<VaultStore> store = makeStore();
        // An earlier error is planted so the check below shows a successful unlock clears it.
        store->setError(QStringLiteral("earlier failure"));
        if (isRecovery)
            runTask(store->unlockWithRecoveryKeyAsync(secret));
        else
            runTask(store->unlockAsync(secret));
        EXPECT_FALSE(store->isLocked());
        EXPECT_EQ(store->error(), std::nullopt);
        ASSERT_EQ(store->notes().size(), 1u);
        EXPECT_EQ(store->notes()[0].text, QStringLiteral("remember"));
        // An unlock never shows a recovery key; only setup does.
        EXPECT_EQ(store->lastRecoveryKey(), std::nullopt);
    }
}

TEST_F(VaultLifecycleTest, FailedUnlocksStayLockedWithTheirOwnText)
{
    const QString recoveryKey = makeLockedVaultWithNote();
    // A digit outside the alphabet typed for a letter (0 for O) is dropped, so it fails.
    const QString zeroForO = QString(recoveryKey).replace(0, 1, u'0');

    // One store reused for every failed attempt, so each failure must leave it locked and empty
    // for the next.
    std::unique_ptr<VaultStore> store = makeStore();
    // A passphrase with a trailing space, a different phrase and the empty string all count as
    // wrong; the passphrase is not trimmed.
    for (const QString& wrong : {passphrase + u' ', QStringLiteral(" correct horse"), QString()}) {
        runTask(store->unlockAsync(wrong));
        EXPECT_EQ(store->error(), QStringLiteral("Wrong passphrase"));
        EXPECT_TRUE(store->isLocked());
        EXPECT_TRUE(store->notes().empty());
    }
    runTask(store->unlockWithRecoveryKeyAsync(zeroForO));
    EXPECT_EQ(store->error(), QStringLiteral("Wrong recovery key"));
    // The passphrase given where a recovery key is expected is reported as a wrong recovery key.
    runTask(store->unlockWithRecoveryKeyAsync(passphrase));
    EXPECT_EQ(store->error(), QStringLiteral("Wrong recovery key"));
    EXPECT_TRUE(store->isLocked());
}

// A file that cannot be opened is not blamed on the secret: the unlock says what is wrong with
// the file, by passphrase and by recovery key alike.
TEST_F(VaultLifecycleTest, AnUnlockOfAFileThatCannotBeOpenedSaysWhatIsWrongWithIt)
{
    const QString recoveryKey = makeLockedVaultWithNote();
    const QString damaged =
        QStringLiteral("The Private Space's file is damaged, so it cannot be unlocked.");
    QJsonObject outOfRange = fileObject();
    // The keyring is stored as JSON text inside the outer object, so it is parsed, edited and
    // written back compactly to keep that shape.
    QJsonObject keyring =
        QJsonDocument::fromJson(outOfRange.value(QStringLiteral("keyring")).toString().toUtf8())
            .object();
    // Replaces the key derivation parameters with ones the case name calls out of range, leaving
    // the rest of the keyring intact.
    keyring.insert(QStringLiteral("kdf"), VaultCrypto::kdfObject(131072, 1, 1));
    outOfRange.insert(QStringLiteral("keyring"),
                      QString::fromUtf8(QJsonDocument(keyring).toJson(QJsonDocument::Compact)));
    const struct {
        const char* name;
        std::function<void()> spoil;
        QString error;
    } cases[] = {
        {"not JSON", [&] { writeFile("{"); }, damaged},
        {"not an object", [&] { writeFile("[]"); }, damaged},
        {"no keyring text", [&] { writeFile("{\"keyring\":5}"); }, damaged},
        {"a keyring that does not read", [&] { writeFile("{\"keyring\":\"{}\"}"); }, damaged},
        {"a key derivation cost out of range",
         [&] { writeFile(QJsonDocument(outOfRange).toJson()); }, damaged},
        // Sparse: it takes no room on the disk, and far more than the memory.
        {"larger than memory", [&] { ASSERT_TRUE(QFile::resize(vaultPath(), qint64(1) << 40)); },
         QStringLiteral("The Private Space's file is larger than this computer's memory, so it "
                        "cannot be unlocked.")},
        {"gone", [&] { QFile::remove(vaultPath()); },
         QStringLiteral("The Private Space's file is missing, so it cannot be unlocked.")},
    };
    // One store for all cases, and each spoil acts on whatever file the case before it left; order
    // matters, since "larger than memory" resizes an existing file, so it must come before "gone".
    std::unique_ptr<VaultStore> store = makeStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 << 40 bytes is 1 TiB, made sparse by the resize.
        c.spoil();
        runTask(store->unlockAsync(passphrase));
        EXPECT_EQ(store->error(), c.error);
        // Both unlock routes must report the same file fault rather than blaming the secret.
        runTask(store->unlockWithRecoveryKeyAsync(recoveryKey));
        EXPECT_EQ(store->error(), c.error);
        EXPECT_TRUE(store->isLocked());
        EXPECT_TRUE(store->isSetup());
    }
}

TEST_F(VaultLifecycleTest, LockClearsTheSessionButKeepsSetupAndTheKeychainState)
{
    std::unique_ptr<VaultStore> store = makeVault();
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("n"))));
    ASSERT_TRUE(runTask(store->addContactAsync(QStringLiteral("c"), QString())));
    // Biometrics switched on while unlocked, so the lock below can show it keeps the keychain
    // state.
    store->enableBiometrics();
    store->setError(QStringLiteral("something"));

    // Spies set up after the changes, so only the lock's signals are counted.
    QSignalSpy locked(store.get(), &VaultStore::isLockedChanged);
    QSignalSpy notes(store.get(), &VaultStore::notesChanged);
    store->lock();
    EXPECT_TRUE(store->isLocked());
    EXPECT_TRUE(store->notes().empty());
    EXPECT_TRUE(store->contacts().empty());
    EXPECT_EQ(store->error(), std::nullopt);
    EXPECT_EQ(store->lastRecoveryKey(), std::nullopt);
    EXPECT_TRUE(store->isSetup());
    EXPECT_TRUE(store->biometricEnabled());
    EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("while locked"))));

    // Every assignment is announced, also one that changes nothing.
    store->lock();
    // Two locks give two isLockedChanged and two notesChanged, though the second lock changed
    // nothing.
    EXPECT_EQ(locked.count(), 2);
    EXPECT_EQ(notes.count(), 2);
}

TEST_F(VaultLifecycleTest, KeychainCopyUnlocksAfterPresenceAndIsRemovedWhenSwitchedOff)
{
    makeLockedVaultWithNote();
    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    store->enableBiometrics();
    EXPECT_TRUE(store->biometricEnabled());
    // The copy put in the secret store is the 32-byte key.
    ASSERT_EQ(keychainCopy().value_or(QByteArray()).size(), 32);
    // Already unlocked: no prompt, nothing changes.
    EXPECT_FALSE(runTask(store->unlockWithBiometricsAsync()));
    EXPECT_EQ(presence->prompts, 0);

    std::unique_ptr<VaultStore> next = makeStore();
    EXPECT_TRUE(next->biometricEnabled());
    next->setError(QStringLiteral("left alone"));
    // The presence check is set to refuse: the unlock returns false, the planted error stays and
    // the store stays locked.
    presence->confirms = false;
    EXPECT_FALSE(runTask(next->unlockWithBiometricsAsync()));
    EXPECT_EQ(next->error(), QStringLiteral("left alone"));
    EXPECT_TRUE(next->isLocked());

    presence->confirms = true;
    EXPECT_TRUE(runTask(next->unlockWithBiometricsAsync()));
    EXPECT_FALSE(next->isLocked());
    EXPECT_EQ(next->error(), std::nullopt);
    EXPECT_EQ(next->notes().size(), 1u);
    // Two prompts: the refused one and the confirmed one; the call on the already unlocked store
    // made none.
    EXPECT_EQ(presence->prompts, 2);

    next->disableBiometrics();
    EXPECT_FALSE(next->biometricEnabled());
    EXPECT_EQ(keychainCopy(), std::nullopt);
    next->lock();
    // With the copy gone, the unlock returns false without prompting and without setting an error.
    EXPECT_FALSE(runTask(next->unlockWithBiometricsAsync()));
    EXPECT_EQ(next->error(), std::nullopt);
}

TEST_F(VaultLifecycleTest, EnableBiometricsNeedsAnUnlockedVaultAndAWorkingSecretStore)
{
    std::unique_ptr<VaultStore> store = makeVault();
    store->lock();
    // Enabling while locked does nothing at all, not even storing a copy.
    store->enableBiometrics();
    EXPECT_FALSE(store->biometricEnabled());
    EXPECT_EQ(keychainCopy(), std::nullopt);

    runTask(store->unlockAsync(passphrase));
    secrets->setAvailable(false);
    store->enableBiometrics();
    // With the secret store unavailable, enabling fails with its own message and the flag stays
    // off.
    EXPECT_EQ(store->error(), QStringLiteral("Could not enable Touch ID"));
    EXPECT_FALSE(store->biometricEnabled());
}

// A copy saved for one vault must not open another, even one without a record to try it
// on: the copy is refused and removed, and nothing is written.
TEST_F(VaultLifecycleTest, KeychainCopyOfAnotherVaultFailsAndIsRemoved)
{
    // Without a record the tag check alone must catch the stale copy; with one, a record is there
    // to try it on too.
    for (const bool withRecord : {false, true}) {
        SCOPED_TRACE(withRecord);
        std::unique_ptr<VaultStore> first = makeVault();
        first->enableBiometrics();
        ASSERT_TRUE(keychainCopy());
        const QByteArray staleCopy = *keychainCopy();
        const std::optional<QString> staleTag =
            secrets->tag(VaultKeychain::service, VaultKeychain::account);
        first.reset();
        // The first store is dropped and its file removed, so makeVault below creates a different
        // vault at the same path.
        QFile::remove(vaultPath());

        std::unique_ptr<VaultStore> second = makeVault();
        if (withRecord) {
            ASSERT_TRUE(runTask(second->addNoteAsync(QStringLiteral("second vault"))));
        }
        second.reset();
        // The first vault's copy and tag are put back beside the second vault.
        secrets->store(VaultKeychain::service, VaultKeychain::account, staleCopy,
                       staleTag.value_or(QString()));
        // Snapshot taken so the check below can show that refusing the stale copy writes nothing
        // to the file.
        const QByteArray file = fileBytes();

        std::unique_ptr<VaultStore> store = makeStore();
        EXPECT_FALSE(runTask(store->unlockWithBiometricsAsync()));
        EXPECT_EQ(store->error(), QStringLiteral("The Touch ID key was made for another Private "
                                                 "Space, so it was removed. Unlock with the "
                                                 "passphrase."));
        EXPECT_TRUE(store->isLocked());
        EXPECT_FALSE(store->biometricEnabled());
        EXPECT_EQ(keychainCopy(), std::nullopt);
        EXPECT_EQ(fileBytes(), file);
        QFile::remove(vaultPath());
    }
}

// The key of this vault's tag but not of its records (a copy written by hand, say) is
// still caught by trying it on a record.
TEST_F(VaultLifecycleTest, KeychainKeyThatOpensNoRecordFails)
{
    std::unique_ptr<VaultStore> store = makeVault();
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("n"))));
    store->enableBiometrics();
    const std::optional<QString> tag = secrets->tag(VaultKeychain::service, VaultKeychain::account);
    // A 32-byte key of sevens saved under this vault's own tag: the tag check passes, but the key
    // opens no record.
    secrets->store(VaultKeychain::service, VaultKeychain::account, QByteArray(32, 7),
                   tag.value_or(QString()));
    store->lock();

    EXPECT_FALSE(runTask(store->unlockWithBiometricsAsync()));
    // Caught by trying the key on the record, with a generic message rather than the one about
    // another vault.
    EXPECT_EQ(store->error(), QStringLiteral("Could not unlock"));
    EXPECT_TRUE(store->isLocked());
    EXPECT_TRUE(store->notes().empty());
}

TEST(VaultStoreDefaultTest, MakeDefaultUsesTheDataDirectoryAndTheFullCost)
{
    // Plain TEST, not the fixture: ScratchHome gives makeDefault a home folder of its own.
    ScratchHome home;
    // No secret service: the keychain check reports no copy, and removing one does nothing.
    const std::optional<QByteArray> bus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                                              ? std::optional(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
                                              : std::nullopt;
    // A socket path that does not exist leaves no secret service to reach.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ringlore-test-bus");

    std::unique_ptr<VaultStore> store = VaultStore::makeDefault();
    EXPECT_TRUE(store->isLocked());
    EXPECT_FALSE(store->isSetup());
    EXPECT_FALSE(store->biometricEnabled());
    // The default path lies under the home's .local/share/Ringlore/vault folder.
    const QString path = home.path() + QStringLiteral("/.local/share/Ringlore/vault/vault.json");
    EXPECT_EQ(permissionBits(QFileInfo(path).path()), 0700);

    runTask(store->setupAsync(passphrase, passphrase));
    EXPECT_FALSE(store->isLocked());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The outer file is parsed, then its keyring text is parsed again to reach the key derivation
    // object.
    const QJsonObject keyring = QJsonDocument::fromJson(QJsonDocument::fromJson(file.readAll())
                                                            .object()
                                                            .value(QStringLiteral("keyring"))
                                                            .toString()
                                                            .toUtf8())
                                    .object();
    // makeDefault uses the full cost {65536, 3, 4}, not the fixture's cheapKdf.
    EXPECT_EQ(VaultCrypto::decodeKdf(keyring.value(QStringLiteral("kdf")).toObject()),
              (VaultKdfParams{65536, 3, 4}));

    // Puts the bus variable back as it was, or unsets it if it was not set before.
    if (bus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", *bus);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}
