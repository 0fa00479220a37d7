/*
 * Tests the screens that come before the browser: the setup form that creates a vault, the
 * recovery-key form shown once after setup, and the unlock form with its passphrase, recovery-key
 * and biometric modes. vaultScreen maps a store's state to setup, recoveryKey, browser or unlock,
 * and the tests drive a form and then check that mapping. While a form's store task runs, the form
 * reports busy, relabels its button and returns an already finished task for any second request.
 * On failure a form keeps the typed fields and shows the store's error text. A LockHolder on the
 * vault's folder and a hand-fired ManualTicker let tests control the waiting notice shown while
 * another holder has the folder.
 */
#include "VaultUiFixture.h"
#include "fakes/ManualTicker.h"
#include "support/LockHolder.h"
#include "support/RunTask.h"
#include "vault_ui/VaultScreen.h"
#include "vault_ui/WaitNotice.h"
#include "vault_ui/setup/RecoveryKeyForm.h"
#include "vault_ui/setup/SetupForm.h"
#include "vault_ui/setup/UnlockForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

using namespace ringlore;
using namespace ringlore::test;
using namespace ringlore::vaultui;

namespace {

// A shown recovery key: eight groups of four characters from A–Z and 2–7, joined by hyphens.
const QRegularExpression recoveryKeyForm(QStringLiteral("^[A-Z2-7]{4}(-[A-Z2-7]{4}){7}$"));

// Fixture whose store has no vault file yet, so the screen starts at setup.
class SetupTest : public VaultUiTest {
protected:
    // Sets both fields together; each test case overwrites what the one before typed.
    void fill(const QString& pass, const QString& confirm)
    {
        form.setPassphrase(pass);
        form.setConfirm(confirm);
    }

    std::unique_ptr<VaultStore> store = makeStore();
    SetupForm form{*store};
};

} // namespace

// canCreate counts user-visible characters as typed, without trimming, so an emoji with its
// skin-tone modifier counts once. Any non-empty confirmation is enough; the store decides whether
// the two match.
TEST_F(SetupTest, CreateNeedsSixCharactersAsTypedAndAnyConfirmation)
{
    const struct {
        QString passphrase;
        QString confirm;
        bool enabled;
    } cases[] = {
        {QStringLiteral("12345"), QStringLiteral("12345"), false},
        {QStringLiteral("123456"), QString(), false},
        {QStringLiteral("123456"), QStringLiteral("x"), true},
        {QStringLiteral("  abcd"), QStringLiteral("x"), true}, // spaces count
        // Five thumbs with a skin tone are ten code points and five characters.
        {QStringLiteral("\U0001F44D\U0001F3FD").repeated(5), QStringLiteral("x"), false},
        {QStringLiteral("\U0001F44D\U0001F3FD").repeated(6), QStringLiteral("x"), true},
    };
    for (const auto& c : cases) {
        fill(c.passphrase, c.confirm);
        EXPECT_EQ(form.canCreate(), c.enabled) << c.passphrase.toStdString();
    }
}

// Even a single trailing space is a mismatch. The store refuses with its own text, writes no file
// and leaves both fields as typed.
TEST_F(SetupTest, FailuresShowTheStoresTextAndKeepTheFields)
{
    fill(QStringLiteral("secret phrase"), QStringLiteral("secret phrase "));
    runTask(form.createVault());
    EXPECT_EQ(form.error(), QStringLiteral("Passphrases do not match"));
    EXPECT_EQ(vaultScreen(*store), VaultScreen::setup);
    EXPECT_FALSE(QFile::exists(vaultPath()));
    EXPECT_EQ(form.passphrase(), QStringLiteral("secret phrase"));
    EXPECT_EQ(form.confirm(), QStringLiteral("secret phrase "));

    // Six characters typed, fewer than six once trimmed: enabled, refused by the store.
    fill(QStringLiteral(" abcd "), QStringLiteral(" abcd "));
    ASSERT_TRUE(form.canCreate());
    runTask(form.createVault());
    // This refusal has a different text from the mismatch, and the screen stays on setup.
    EXPECT_EQ(form.error(), QStringLiteral("Could not create vault"));
    EXPECT_EQ(vaultScreen(*store), VaultScreen::setup);
}

// The second create starts from an existing error caption.
TEST_F(SetupTest, PressingCreateAgainClearsTheEarlierCaption)
{
    fill(QStringLiteral("secret phrase"), QStringLiteral("other phrase"));
    runTask(form.createVault());
    ASSERT_TRUE(form.error());
    std::vector<std::optional<QString>> seen;
    // Records every errorChanged during the second create. Exactly one is expected, to no error,
    // so the old caption is cleared once and success sets nothing new.
    QObject::connect(store.get(), &VaultStore::errorChanged, store.get(),
                     [&] { seen.push_back(store->error()); });

    fill(QStringLiteral("secret phrase"), QStringLiteral("secret phrase"));
    runTask(form.createVault());
    EXPECT_EQ(seen, (std::vector<std::optional<QString>>{std::nullopt}));
    EXPECT_FALSE(form.error());
    EXPECT_EQ(vaultScreen(*store), VaultScreen::recoveryKey);
    // value() throws if no key is held, so this also proves a key exists after setup.
    EXPECT_TRUE(recoveryKeyForm.match(store->lastRecoveryKey().value()).hasMatch());
}

// While the first create runs, canCreate is false and the title reads "Creating…". The title goes
// back once the task ends.
TEST_F(SetupTest, OneVaultIsMadeAtATimeAndTheButtonSaysItWorks)
{
    fill(QStringLiteral("secret phrase"), QStringLiteral("secret phrase"));
    EXPECT_EQ(form.createTitle(), QStringLiteral("Create Vault"));
    QCoro::Task<void> first = form.createVault();
    EXPECT_FALSE(form.canCreate());
    EXPECT_EQ(form.createTitle(), QStringLiteral("Creating…"));
    // A second create while busy returns a finished task instead of starting another setup.
    EXPECT_TRUE(form.createVault().isReady());
    runTask(std::move(first));
    EXPECT_EQ(vaultScreen(*store), VaultScreen::recoveryKey);
    EXPECT_FALSE(form.error());
    EXPECT_EQ(form.createTitle(), QStringLiteral("Create Vault"));
}

// Screen order: setup, then recoveryKey until confirmSaved forgets the key, then browser, then
// unlock after lock.
TEST_F(VaultUiTest, TheRecoveryKeyIsShownOnceThenTheBrowser)
{
    std::unique_ptr<VaultStore> store = makeStore();
    EXPECT_EQ(vaultScreen(*store), VaultScreen::setup);
    runTask(store->setupAsync(passphrase, passphrase));
    ASSERT_EQ(vaultScreen(*store), VaultScreen::recoveryKey);

    RecoveryKeyForm form(*store, *QGuiApplication::clipboard());
    EXPECT_EQ(form.key(), store->lastRecoveryKey());
    // confirmSaved clears lastRecoveryKey, and that alone moves the screen on to the browser.
    form.confirmSaved();
    EXPECT_FALSE(store->lastRecoveryKey());
    EXPECT_EQ(vaultScreen(*store), VaultScreen::browser);
    store->lock();
    EXPECT_EQ(vaultScreen(*store), VaultScreen::unlock);
}

// Leaving the pane while the key is shown and coming back: a new store over the file that
// setup wrote is locked and has no key to show.
TEST_F(VaultUiTest, ANewStoreOverAnExistingVaultOpensLockedWithoutTheKey)
{
    std::unique_ptr<VaultStore> first = makeStore();
    runTask(first->setupAsync(passphrase, passphrase));
    ASSERT_TRUE(first->lastRecoveryKey());
    std::unique_ptr<VaultStore> again = makeStore();
    EXPECT_EQ(vaultScreen(*again), VaultScreen::unlock);
    EXPECT_FALSE(again->lastRecoveryKey());
}

// copyKey sets the clipboard text to the key and adds a password-manager hint entry with the value
// "secret". The button title then turns to "Copied".
TEST_F(VaultUiTest, CopyPutsTheKeyOnTheClipboardMarkedSecretAndISavedItTakesItOff)
{
    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->setupAsync(passphrase, passphrase));
    const QString key = store->lastRecoveryKey().value();
    QClipboard& clipboard = *QGuiApplication::clipboard();
    // The clipboard starts with other text so that the copy is seen replacing it.
    clipboard.setText(QStringLiteral("something else"));

    RecoveryKeyForm form(*store, clipboard);
    EXPECT_EQ(form.copyTitle(), QStringLiteral("Copy"));
    form.copyKey();
    EXPECT_EQ(form.copyTitle(), QStringLiteral("Copied"));
    EXPECT_EQ(clipboard.text(), key);
    const QMimeData* data = clipboard.mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));

    form.copyKey(); // again: the same text, still "Copied"
    EXPECT_EQ(clipboard.text(), key);
    EXPECT_TRUE(form.copied());

    // The clipboard still holds the key here, so confirmSaved empties it as well as forgetting the
    // store's key.
    form.confirmSaved();
    EXPECT_TRUE(clipboard.text().isEmpty());
    EXPECT_FALSE(store->lastRecoveryKey());
}

// confirmSaved clears the clipboard only while it still holds the copied key. Text copied
// afterwards is kept.
TEST_F(VaultUiTest, ISavedItLeavesTheClipboardAloneOnceItHoldsSomethingElse)
{
    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->setupAsync(passphrase, passphrase));
    QClipboard& clipboard = *QGuiApplication::clipboard();
    RecoveryKeyForm form(*store, clipboard);
    form.copyKey();
    clipboard.setText(QStringLiteral("copied later"));
    form.confirmSaved();
    EXPECT_EQ(clipboard.text(), QStringLiteral("copied later"));
}

namespace {

// Fixture that creates the vault through a separate store and keeps that store's recovery key and
// a keyring copy of the key. It then opens a new store over the file, so the form starts locked
// with the copy present.
class UnlockTest : public VaultUiTest {
protected:
    void SetUp() override
    {
        std::unique_ptr<VaultStore> setup = makeStore();
        runTask(setup->setupAsync(passphrase, passphrase));
        recoveryKey = setup->lastRecoveryKey().value();
        setup->enableBiometrics();
        ASSERT_TRUE(keychainHoldsKey());
        // Availability is refreshed before the form is built over this still-locked store.
        store = makeStore();
        availability.refresh();
        form = std::make_unique<UnlockForm>(*store, availability);
    }

    QString recoveryKey;
    std::unique_ptr<VaultStore> store;
    std::unique_ptr<UnlockForm> form;
};

} // namespace

// canUnlock checks only the current mode's field and does not trim. One space enables passphrase
// mode, and recovery mode stays disabled until a key is typed.
TEST_F(UnlockTest, UnlockNeedsTheShownFieldNotEmptyWithoutTrimming)
{
    EXPECT_FALSE(form->canUnlock());
    form->setPassphrase(QStringLiteral(" "));
    EXPECT_TRUE(form->canUnlock());
    form->toggleRecoveryMode();
    EXPECT_FALSE(form->canUnlock());
    form->setRecoveryKey(QStringLiteral("x"));
    EXPECT_TRUE(form->canUnlock());
}

// Each mode gives its own error text. Each mode's field keeps its text across mode switches.
TEST_F(UnlockTest, WrongSecretsLeaveTheirTextsAndTheFields)
{
    runTask(form->unlock()); // Return in the empty passphrase field still tries it
    EXPECT_EQ(form->error(), QStringLiteral("Wrong passphrase"));

    form->setPassphrase(QStringLiteral("not it"));
    runTask(form->unlock());
    EXPECT_EQ(form->error(), QStringLiteral("Wrong passphrase"));
    EXPECT_EQ(form->passphrase(), QStringLiteral("not it"));
    EXPECT_TRUE(store->isLocked());

    // Switching mode does not clear the error; only the next unlock attempt replaces it.
    form->toggleRecoveryMode();
    EXPECT_EQ(form->error(), QStringLiteral("Wrong passphrase")); // kept until the next try
    form->setRecoveryKey(QStringLiteral("AAAA-AAAA"));
    runTask(form->unlock());
    EXPECT_EQ(form->error(), QStringLiteral("Wrong recovery key"));
    EXPECT_TRUE(store->isLocked());

    form->toggleRecoveryMode();
    EXPECT_EQ(form->passphrase(), QStringLiteral("not it"));
    EXPECT_EQ(form->recoveryKey(), QStringLiteral("AAAA-AAAA"));
}

// The unlock runs off the main thread: the form says so at once, and a second one started
// meanwhile (the right passphrase, Return again, the fingerprint) does not start.
TEST_F(UnlockTest, OneUnlockAtATimeAndTheButtonSaysItWorks)
{
    // The first unlock uses a wrong passphrase, so its result shows which attempt actually ran.
    form->setPassphrase(QStringLiteral("not it"));
    EXPECT_EQ(form->unlockTitle(), QStringLiteral("Unlock"));
    QCoro::Task<void> first = form->unlock();
    EXPECT_TRUE(form->busy());
    EXPECT_FALSE(form->canUnlock());
    EXPECT_EQ(form->unlockTitle(), QStringLiteral("Unlocking…"));
    form->setPassphrase(passphrase);
    // With the right passphrase now typed, neither a second unlock nor the biometric one starts
    // while busy. Both return tasks that are already finished.
    EXPECT_TRUE(form->unlock().isReady());
    EXPECT_TRUE(form->unlockWithTouchId().isReady());
    runTask(std::move(first));
    EXPECT_EQ(form->error(), QStringLiteral("Wrong passphrase"));
    EXPECT_TRUE(store->isLocked());
    // No presence prompt was shown, so the biometric path really did nothing while busy.
    EXPECT_EQ(presence->prompts, 0);
    EXPECT_TRUE(form->canUnlock());
    EXPECT_EQ(form->unlockTitle(), QStringLiteral("Unlock"));
}

// An unlock reads the file after the changes made before it are written. While one of them
// waits for another copy of the program, the screen says so once the unlock has waited a few
// seconds, and again each second as long as it waits.
TEST_F(UnlockTest, AnUnlockHeldUpByAnEarlierChangeSaysWhyAfterAFewSeconds)
{
    // The form takes a ticker factory. Keeping the ManualTicker it returns lets the test fire the
    // wait timer by hand.
    ManualTicker* timer = nullptr;
    UnlockForm screen(*store, availability, nullptr, [&timer] {
        auto ticker = std::make_unique<ManualTicker>();
        timer = ticker.get();
        return std::unique_ptr<Ticker>(std::move(ticker));
    });
    // The store must be unlocked to add a note. The LockHolder makes that note's write wait, and
    // locking the store does not cancel it.
    runTask(store->unlockAsync(passphrase));
    LockHolder other(QFileInfo(vaultPath()).path());
    ASSERT_TRUE(other.isHolding());
    QCoro::Task<bool> earlier = store->addNoteAsync(QStringLiteral("earlier"));
    store->lock(); // its change goes on
    // Spins until the shared writer for this file is waiting for the folder lock, so the unlock
    // below queues behind the earlier change.
    const std::shared_ptr<VaultWriter> writer = VaultWriter::forFile(vaultPath());
    while (writer->activity() != VaultWriter::Activity::waitingForLock)
        QThread::yieldCurrentThread();

    screen.setPassphrase(passphrase);
    QCoro::Task<void> unlocking = screen.unlock();
    // Right after starting: busy title, no status yet, and a ticker armed with the first delay,
    // WaitNotice::after.
    EXPECT_EQ(screen.unlockTitle(), QStringLiteral("Unlocking…"));
    EXPECT_FALSE(screen.status());
    ASSERT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), WaitNotice::after);
    const QSignalSpy changed(&screen, &UnlockForm::changed);
    // One firing sets the status, emits changed once and rearms the ticker to one second.
    timer->fire();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(screen.status(), QStringLiteral("Another copy of Ringlore is using the Private "
                                              "Space; the Private Space opens once it is done."));
    EXPECT_EQ(timer->interval(), std::chrono::seconds(1));

    // Releasing the folder lets the earlier write finish first. The unlock then reads a file that
    // holds the note, clears the status and stops the ticker.
    other.release();
    runTask(std::move(unlocking));
    EXPECT_FALSE(store->isLocked());
    EXPECT_FALSE(screen.status());
    EXPECT_FALSE(timer->isActive());
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes().at(0).text, QStringLiteral("earlier"));
    EXPECT_TRUE(runTask(std::move(earlier)));
}

// A wrong try comes first, so a successful unlock is seen to clear the earlier error.
TEST_F(UnlockTest, EachSecretUnlocks)
{
    form->setPassphrase(QStringLiteral("x"));
    runTask(form->unlock());
    form->setPassphrase(passphrase);
    runTask(form->unlock());
    EXPECT_FALSE(store->isLocked());
    EXPECT_FALSE(form->error());
    EXPECT_EQ(vaultScreen(*store), VaultScreen::browser);

    // A recovery key is accepted in lower case, with hyphens dropped or replaced by spaces.
    for (const QString& typed : {recoveryKey, recoveryKey.toLower().remove(u'-'),
                                 recoveryKey.toLower().replace(u'-', u' ')}) {
        store->lock();
        UnlockForm again(*store, availability);
        again.toggleRecoveryMode();
        again.setRecoveryKey(typed);
        runTask(again.unlock());
        EXPECT_FALSE(store->isLocked()) << typed.toStdString();
    }

    store->lock();
    UnlockForm touch(*store, availability);
    runTask(touch.unlockWithTouchId());
    EXPECT_FALSE(store->isLocked());
    EXPECT_EQ(presence->prompts, 1);
}

// With no keyring copy, the biometric unlock clears the old error, sets none of its own and leaves
// the store locked.
TEST_F(UnlockTest, TouchIdWithoutAKeyringCopyClearsTheCaptionAndAddsNone)
{
    runTask(form->unlock());
    ASSERT_TRUE(form->error());
    // Only the keyring copy goes; the presence check still confirms.
    secrets->remove(VaultKeychain::service, VaultKeychain::account);
    runTask(form->unlockWithTouchId());
    EXPECT_FALSE(form->error());
    EXPECT_TRUE(store->isLocked());

    // A cancelled prompt ends the same way.
    presence->confirms = false;
    std::unique_ptr<VaultStore> other = makeStore();
    UnlockForm cancelled(*other, availability);
    runTask(cancelled.unlockWithTouchId());
    EXPECT_FALSE(cancelled.error());
    EXPECT_TRUE(other->isLocked());
}

// The biometric button needs a keyring copy, presence available and passphrase mode. modeTitle
// always names the other mode.
TEST_F(UnlockTest, TheTouchIdButtonNeedsACopyPresenceAndThePassphraseMode)
{
    const QByteArray key = secrets->peek(VaultKeychain::service, VaultKeychain::account).value();
    const QString tag = secrets->tag(VaultKeychain::service, VaultKeychain::account).value();
    const struct {
        bool copy;
        bool available;
        bool recovery;
        bool offered;
    } cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    for (const auto& c : cases) {
        // Each case removes the keyring entry, restores it from the saved key and tag only when
        // wanted, and builds a fresh store and form.
        secrets->remove(VaultKeychain::service, VaultKeychain::account);
        if (c.copy)
            secrets->store(VaultKeychain::service, VaultKeychain::account, key, tag);
        presence->available = c.available;
        availability.refresh();
        std::unique_ptr<VaultStore> fresh = makeStore();
        UnlockForm screen(*fresh, availability);
        if (c.recovery)
            screen.toggleRecoveryMode();
        EXPECT_EQ(screen.offersTouchId(), c.offered) << c.copy << c.available << c.recovery;
        EXPECT_EQ(screen.modeTitle(), c.recovery ? QStringLiteral("Use passphrase")
                                                 : QStringLiteral("Use recovery key"));
    }
}
