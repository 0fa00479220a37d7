// The off-main-thread forms of setup, unlock, export and import: one at a time, their heavy
// part on a worker thread, and nothing taken in once the store was locked or dropped meanwhile.
#include "VaultStoreFixture.h"
#include "fakes/RandomBackends.h"
#include "support/BackupPayloads.h"
#include "support/RunTask.h"
#include "vault/VaultAuthError.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// A presence check that notes the thread it was asked on.
class ThreadNotingPresence : public FakeUserPresence {
public:
    bool confirm(std::stop_token stop) override
    {
        thread = QThread::currentThread();
        return FakeUserPresence::confirm(std::move(stop));
    }
    QThread* thread = nullptr;
};

// A fingerprint prompt that waits for the test's touch, or for its stop.
class WaitingPresence : public FakeUserPresence {
public:
    bool confirm(std::stop_token stop) override
    {
        std::unique_lock lock(m_mutex);
        waiting = true;
        m_touched.wait(lock, stop, [&] { return m_touch; });
        ended = true;
        return m_touch;
    }

    void touch()
    {
        const std::lock_guard lock(m_mutex);
        m_touch = true;
        m_touched.notify_all();
    }

    std::atomic<bool> waiting = false;
    std::atomic<bool> ended = false;

private:
    std::mutex m_mutex;
    std::condition_variable_any m_touched;
    bool m_touch = false;
};

class VaultStoreTasksTest : public VaultStoreTest {
protected:
    std::unique_ptr<VaultStore> makeNotingStore()
    {
        VaultStore::Environment env;
        env.secrets = secrets;
        env.presence = notingPresence;
        env.crypto = &random;
        return std::make_unique<VaultStore>(vaultPath(), cheapKdf, std::move(env));
    }

    // A locked store over a vault holding one note.
    std::unique_ptr<VaultStore> makeLockedVault()
    {
        std::unique_ptr<VaultStore> store = makeVault();
        EXPECT_TRUE(runTask(store->addNoteAsync(QStringLiteral("kept"))));
        store->lock();
        return store;
    }

    QByteArray backupOf(const QString& payload) const
    {
        return VaultCrypto().makeBackupEnvelope(payloadBytes(payload), passphrase, false, 64, 1, 1);
    }

    ThreadNotingRandom random;
    std::shared_ptr<ThreadNotingPresence> notingPresence = std::make_shared<ThreadNotingPresence>();
};

} // namespace

TEST_F(VaultStoreTasksTest, NoSecondTaskStartsWhileOneRuns)
{
    std::unique_ptr<VaultStore> store = makeLockedVault();
    std::vector<bool> busy;
    QObject::connect(store.get(), &VaultStore::busyChanged, store.get(),
                     [&] { busy.push_back(store->busy()); });

    QCoro::Task<void> first = store->unlockAsync(QStringLiteral("wrong passphrase"));
    ASSERT_TRUE(store->busy());
    // Each of these returns at once without doing anything, the right passphrase included.
    QCoro::Task<void> again = store->unlockAsync(passphrase);
    EXPECT_TRUE(again.isReady());
    QCoro::Task<void> byKey = store->unlockWithRecoveryKeyAsync(passphrase);
    EXPECT_TRUE(byKey.isReady());
    QCoro::Task<bool> byCopy = store->unlockWithBiometricsAsync();
    EXPECT_TRUE(byCopy.isReady());
    QCoro::Task<void> setup = store->setupAsync(passphrase, passphrase);
    EXPECT_TRUE(setup.isReady());
    EXPECT_EQ(busy, std::vector<bool>{true});

    runTask(std::move(first));
    EXPECT_TRUE(store->isLocked());
    EXPECT_EQ(store->error(), QStringLiteral("Wrong passphrase"));
    EXPECT_FALSE(store->busy());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));

    // Once it ended the next one starts.
    runTask(store->unlockAsync(passphrase));
    EXPECT_FALSE(store->isLocked());
    ASSERT_EQ(store->notes().size(), 1u);

    QCoro::Task<VaultStore::RestoreSummary> import = store->importBackupAsync(
        backupOf(QStringLiteral("{\"collections\":{}}")), passphrase, false);
    EXPECT_TRUE(store->busy());
    EXPECT_THROW(runTask(store->importBackupAsync(backupOf(QStringLiteral("{\"collections\":{}}")),
                                                  passphrase, false)),
                 VaultBusyError);
    EXPECT_THROW(runTask(store->exportBackupAsync(passphrase)), VaultBusyError);
    EXPECT_EQ(runTask(std::move(import)), (VaultStore::RestoreSummary{0, 0}));
    EXPECT_FALSE(store->busy());

    QCoro::Task<QByteArray> exported = store->exportBackupAsync(passphrase);
    EXPECT_TRUE(store->busy());
    EXPECT_THROW(runTask(store->exportBackupAsync(passphrase)), VaultBusyError);
    EXPECT_THROW(runTask(store->importBackupAsync(backupOf(QStringLiteral("{\"collections\":{}}")),
                                                  passphrase, false)),
                 VaultBusyError);
    EXPECT_FALSE(runTask(std::move(exported)).isEmpty());
    EXPECT_FALSE(store->busy());
}

TEST_F(VaultStoreTasksTest, KeyDerivationAndOpeningRunOnAWorkerThread)
{
    std::unique_ptr<VaultStore> store = makeNotingStore();
    runTask(store->setupAsync(passphrase, passphrase));
    ASSERT_FALSE(store->isLocked());
    EXPECT_TRUE(store->lastRecoveryKey());
    ASSERT_FALSE(random.threads().empty());
    EXPECT_FALSE(random.threads().count(QThread::currentThread()));

    // Records sealed by an import are sealed there too.
    const QByteArray backup = backupOf(QStringLiteral(
        "{\"collections\":{\"private_notes\":[{\"id\":\"N\",\"text\":\"from the phone\"}]}}"));
    EXPECT_EQ(runTask(store->importBackupAsync(backup, passphrase, false)),
              (VaultStore::RestoreSummary{1, 1}));
    EXPECT_EQ(store->notes().at(0).text, QStringLiteral("from the phone"));
    EXPECT_FALSE(random.threads().count(QThread::currentThread()));

    // So is an export, whose key derivation has the vault's full cost.
    const QByteArray exported = runTask(store->exportBackupAsync(passphrase));
    EXPECT_TRUE(payloadText(VaultCrypto().openBackupEnvelope(exported, passphrase, false))
                    .contains(QStringLiteral("from the phone")));
    EXPECT_FALSE(random.threads().count(QThread::currentThread()));

    // The fingerprint prompt and the opening behind it.
    store->enableBiometrics();
    store->lock();
    EXPECT_TRUE(runTask(store->unlockWithBiometricsAsync()));
    EXPECT_FALSE(store->isLocked());
    EXPECT_EQ(store->notes().size(), 1u);
    ASSERT_TRUE(notingPresence->thread);
    EXPECT_NE(notingPresence->thread, QThread::currentThread());
}

TEST_F(VaultStoreTasksTest, LockingWhileATaskRunsDropsItsResult)
{
    std::unique_ptr<VaultStore> store = makeLockedVault();
    QCoro::Task<void> unlock = store->unlockAsync(passphrase);
    store->lock();
    runTask(std::move(unlock));
    EXPECT_TRUE(store->isLocked());
    EXPECT_TRUE(store->notes().empty());
    EXPECT_FALSE(store->busy());

    runTask(store->unlockAsync(passphrase));
    ASSERT_FALSE(store->isLocked());
    const QByteArray before = fileBytes();
    QCoro::Task<VaultStore::RestoreSummary> import = store->importBackupAsync(
        backupOf(QStringLiteral(
            "{\"collections\":{\"private_notes\":[{\"id\":\"N\",\"text\":\"late\"}]}}")),
        passphrase, false);
    store->lock();
    EXPECT_THROW(runTask(std::move(import)), VaultAuthError);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(store->notes().empty());

    // A backup sealed for a vault the user has left is not handed out.
    runTask(store->unlockAsync(passphrase));
    QCoro::Task<QByteArray> exported = store->exportBackupAsync(passphrase);
    store->lock();
    EXPECT_THROW(runTask(std::move(exported)), VaultAuthError);
    EXPECT_FALSE(store->busy());
    EXPECT_THROW(runTask(store->exportBackupAsync(passphrase)), VaultAuthError);

    // A vault whose setup was left is not made: its recovery key was never shown.
    QFile::remove(vaultPath());
    std::unique_ptr<VaultStore> fresh = makeStore();
    QCoro::Task<void> setup = fresh->setupAsync(passphrase, passphrase);
    fresh->lock();
    runTask(std::move(setup));
    EXPECT_FALSE(QFileInfo::exists(vaultPath()));
    EXPECT_FALSE(fresh->isSetup());
    EXPECT_EQ(fresh->lastRecoveryKey(), std::nullopt);
}

// Leaving the vault (the pane left, the app quit) while the fingerprint prompt waits ends the
// prompt: a touch afterwards releases no key and opens no record.
TEST_F(VaultStoreTasksTest, LeavingTheVaultEndsAWaitingFingerprintPrompt)
{
    makeVault()->enableBiometrics();
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "store dropped" : "store locked");
        auto prompt = std::make_shared<WaitingPresence>();
        VaultStore::Environment env;
        env.secrets = secrets;
        env.presence = prompt;
        auto store = std::make_unique<VaultStore>(vaultPath(), cheapKdf, std::move(env));
        QCoro::Task<bool> unlock = store->unlockWithBiometricsAsync();
        ASSERT_TRUE(waitUntil([&] { return prompt->waiting.load(); }));
        if (dropped)
            store.reset();
        else
            store->lock();
        EXPECT_TRUE(waitUntil([&] { return prompt->ended.load(); }));
        prompt->touch(); // too late; without it a prompt still waiting would never end
        EXPECT_FALSE(runTask(std::move(unlock)));
        if (store) {
            EXPECT_TRUE(store->isLocked());
            EXPECT_TRUE(store->notes().empty());
        }
    }
}

TEST_F(VaultStoreTasksTest, AStoreDroppedWhileATaskRunsIsLeftAlone)
{
    std::unique_ptr<VaultStore> store = makeLockedVault();
    QCoro::Task<void> unlock = store->unlockAsync(passphrase);
    store.reset();
    runTask(std::move(unlock));

    QFile::remove(vaultPath());
    store = makeStore();
    QCoro::Task<void> setup = store->setupAsync(passphrase, passphrase);
    store.reset();
    runTask(std::move(setup));
    EXPECT_FALSE(QFileInfo::exists(vaultPath()));
}
