/*
 * Tests the import and export sheets for vault backups by driving ImportForm and ExportForm
 * against a VaultStore built by the fixture. Import tests seal a payload with VaultCrypto, write
 * it into the fixture's home folder, run the form's coroutine to the end with runTask, and record
 * in a Run the order of the dismissal signal and the completion callback. Export tests call
 * runExport, which emits saveLocationRequested, then answer with saveLocationChosen and inspect
 * the written file, its permission bits and the thread that flushed it. Some tests swap
 * process-wide hooks (the AtomicFile sync function, FailingSync, Umask) and undo them when their
 * scope ends.
 */
#include "VaultUiFixture.h"
#include "fakes/RandomBackends.h"
#include "platform/AtomicFile.h"
#include "support/BackupPayloads.h"
#include "support/FailingSync.h"
#include "support/FileModes.h"
#include "support/QtPrinting.h"
#include "support/RunTask.h"
#include "vault/BackupFile.h"
#include "vault/VaultCrypto.h"
#include "vault_ui/backups/BackupFileDialogs.h"
#include "vault_ui/backups/ExportForm.h"
#include "vault_ui/backups/ImportForm.h"

#include <QFileDialog>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ringlore;
using namespace ringlore::test;
using namespace ringlore::vaultui;

namespace {

// Passphrase that every backup and export in these tests is sealed under, unless a test picks
// another.
const QString backupSecret = QStringLiteral("export secret");
// Payload restored by the import tests: two notes and one contact, which is why successful imports
// leave two notes and one contact in the store.
const QString twoNotes = QStringLiteral(
    "{\"collections\":{\"private_notes\":[{\"id\":\"A\",\"text\":\"a\"},{\"id\":\"B\",\"text\":"
    "\"b\"}],\"private_contacts\":[{\"id\":\"C\",\"name\":\"Ada\",\"phone\":\"\"}]}}");

class BackupFormsTest : public VaultUiTest {
protected:
    // Seals twoNotes under secret; isRecovery selects a recovery-key envelope, and the trailing
    // numbers are passed through as they stand. It is static so test bodies can also build raw
    // bytes and alter them before writing.
    static QByteArray backupOf(const QString& secret, bool isRecovery = false)
    {
        return VaultCrypto().makeBackupEnvelope(payloadBytes(twoNotes), secret, isRecovery, 64, 1,
                                                1);
    }

    // Always writes to the same name in the home folder, so a second call in one test overwrites
    // the first file.
    QString backupFile(const QString& secret, bool isRecovery) const
    {
        return writeFile(QStringLiteral("backup.rlvault"), backupOf(secret, isRecovery));
    }

    // The order in which the sheet's dismissal and the browser's callback came.
    struct Run {
        // Filled in call order, so a test can check that "dismiss" came before "onDone".
        std::vector<QString> events;
        // Set only when the completion callback runs; it stays empty on any failed import.
        std::optional<VaultStore::RestoreSummary> summary;
    };

    // The callback and the slot hold run by reference, so the Run must outlive the form. Each test
    // declares its Run before the form, so the form is destroyed first. The form is the
    // connection's context, so the slot goes away with the form.
    std::unique_ptr<ImportForm> importForm(const QString& path, Run& run)
    {
        auto form = std::make_unique<ImportForm>(*store, path,
                                                 [&run](const VaultStore::RestoreSummary& summary) {
                                                     run.events.push_back(QStringLiteral("onDone"));
                                                     run.summary = summary;
                                                 });
        QObject::connect(form.get(), &ImportForm::dismissRequested, form.get(),
                         [&run] { run.events.push_back(QStringLiteral("dismiss")); });
        return form;
    }

    // Each test gets a fresh vault from the fixture, so notes and contacts never carry over
    // between tests.
    std::unique_ptr<VaultStore> store = makeVault();
};

} // namespace

TEST_F(BackupFormsTest, ImportNeedsASecretAndNoRunningImport)
{
    Run run;
    // The path does not exist. Only the name shown and the enabled state are checked before the
    // import runs, and fileName is the last path component.
    auto form = importForm(QStringLiteral("/nowhere/backup.rlvault"), run);
    EXPECT_EQ(form->fileName(), QStringLiteral("backup.rlvault"));
    EXPECT_FALSE(form->canImport());
    // A single space enables the button, so the secret is not trimmed before this check.
    form->setSecret(QStringLiteral(" "));
    EXPECT_TRUE(form->canImport());
    EXPECT_EQ(form->importTitle(), QStringLiteral("Import"));

    bool busyDuringImport = false;
    // Samples the form's state at the moment the store reports an error change, which the test
    // expects to happen while the import is still running.
    QObject::connect(store.get(), &VaultStore::errorChanged, form.get(), [&] {
        busyDuringImport = form->busy() && !form->canImport() &&
                           form->importTitle() == QStringLiteral("Importing…");
    });
    runTask(form->runImport());
    EXPECT_TRUE(busyDuringImport);
}

TEST_F(BackupFormsTest, EveryImportFailureGivesTheSameSentenceAndKeepsTheSheet)
{
    // A real backup under backupSecret, opened below with a different secret to produce the
    // wrong-passphrase case.
    const QString wrongSecret = backupFile(backupSecret, false);
    // A backup whose only fault is a byte that is not UTF-8, in a member nobody reads.
    const QByteArray latin1 = backupOf(backupSecret).insert(1, "\"note\":\"caf\xE9\",");
    const struct {
        QString what;
        QString path;
        QString secret;
    } cases[] = {
        {"missing file", home.path() + QStringLiteral("/missing.rlvault"), backupSecret},
        {"not UTF-8", writeFile(QStringLiteral("latin1.rlvault"), latin1), backupSecret},
        {"not a backup", writeFile(QStringLiteral("text.rlvault"), "hello"), backupSecret},
        {"wrong passphrase", wrongSecret, QStringLiteral("not the secret")},
    };
    // A new Run and form for each case, so callbacks or errors from one case cannot leak into the
    // next.
    for (const auto& c : cases) {
        Run run;
        auto form = importForm(c.path, run);
        form->setSecret(c.secret);
        runTask(form->runImport());
        EXPECT_EQ(form->error(),
                  QStringLiteral("Could not open backup — wrong passphrase or corrupted file."))
            << c.what.toStdString();
        EXPECT_FALSE(form->busy());
        // A failed import keeps what was typed and stays in passphrase mode, so the user can retry
        // on the same sheet.
        EXPECT_EQ(form->secret(), c.secret);
        EXPECT_FALSE(form->isRecovery());
        EXPECT_TRUE(run.events.empty());
    }
    // None of the four failures restored anything into the store.
    EXPECT_TRUE(store->notes().empty());
}

// Only a regular file is read: a named pipe that some process feeds a valid backup is refused
// without being opened, where reading it would have waited on that process, and the sheet
// says so.
TEST_F(BackupFormsTest, ANamedPipeIsNotImported)
{
    const QString pipe = home.path() + QStringLiteral("/pipe.rlvault");
    const QByteArray pipePath = QFile::encodeName(pipe);
    // Mode 0600 limits the pipe to the test's user. mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(pipePath.constData(), 0600), 0);
    const QByteArray backup = backupOf(backupSecret);
    std::thread feeder([&] {
        // Opening for writing blocks until some reader opens the pipe, so the feeder waits here if
        // the form never opens it.
        sigset_t pipeSignal; // a reader that goes first makes the write fail, not the test
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const int fd = ::open(pipePath.constData(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, backup.constData(), backup.size());
            ::close(fd);
        }
    });
    Run run;
    auto form = importForm(pipe, run);
    form->setSecret(backupSecret);
    runTask(form->runImport());
    // A feeder still waiting for a reader is let go.
    const int drain = ::open(pipePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    feeder.join();
    ::close(drain);

    EXPECT_EQ(form->error(),
              QStringLiteral("Could not open backup — the file is not a regular file."));
    EXPECT_TRUE(run.events.empty());
    EXPECT_TRUE(store->notes().empty());
}

// A file above the limit is refused unread, with its own sentence; it takes no disk room
// here (a sparse file).
TEST_F(BackupFormsTest, ABackupAboveTheLimitIsRefusedUnread)
{
    const QString path = home.path() + QStringLiteral("/huge.rlvault");
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte above the limit is enough to trigger the size check. resize extends the file
    // without writing data.
    ASSERT_TRUE(huge.resize(BackupFile::maxBytes + 1));
    huge.close();
    Run run;
    auto form = importForm(path, run);
    form->setSecret(backupSecret);
    runTask(form->runImport());
    EXPECT_EQ(form->error(),
              QStringLiteral("Could not open backup — the file is larger than 1 GB."));
    EXPECT_FALSE(form->busy());
    EXPECT_TRUE(run.events.empty());
}

TEST_F(BackupFormsTest, AnImportThatCannotBeSavedShowsTheStoresError)
{
    const QString path = backupFile(backupSecret, false);
    // Makes the store's save fail after the backup has been read and decrypted, so the error comes
    // from the store, not from opening the file.
    blockWrites();
    Run run;
    auto form = importForm(path, run);
    form->setSecret(backupSecret);
    runTask(form->runImport());
    EXPECT_EQ(form->error(), QStringLiteral("Could not save vault"));
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(form->secret(), backupSecret);
    EXPECT_TRUE(run.events.empty());
}

TEST_F(BackupFormsTest, SwitchingModesClearsTheErrorAndKeepsTheSecret)
{
    Run run;
    auto form = importForm(backupFile(backupSecret, false), run);
    form->setSecret(QStringLiteral("typed"));
    // "typed" is not the backup's passphrase, so this import fails and leaves an error to clear.
    runTask(form->runImport());
    ASSERT_TRUE(form->error());
    form->toggleRecoveryMode();
    EXPECT_FALSE(form->error());
    EXPECT_TRUE(form->isRecovery());
    // The mode button names the mode it switches to, not the current one.
    EXPECT_EQ(form->modeTitle(), QStringLiteral("Use passphrase"));
    form->toggleRecoveryMode();
    EXPECT_EQ(form->modeTitle(), QStringLiteral("Use recovery key"));
    EXPECT_EQ(form->secret(), QStringLiteral("typed"));
}

TEST_F(BackupFormsTest, ASuccessfulImportDismissesFirstThenReports)
{
    Run run;
    auto form = importForm(backupFile(backupSecret, false), run);
    form->setSecret(backupSecret);
    runTask(form->runImport());
    // The sheet is asked to close before the caller learns the result.
    EXPECT_EQ(run.events, (std::vector<QString>{"dismiss", "onDone"}));
    // Both numbers come from the store's restore of the three-record twoNotes payload.
    EXPECT_EQ(run.summary, (VaultStore::RestoreSummary{3, 2}));
    EXPECT_TRUE(form->busy()); // the sheet is gone; nothing resets it
    EXPECT_EQ(store->notes().size(), 2u);
    EXPECT_EQ(store->contacts().size(), 1u);
}

TEST_F(BackupFormsTest, ASecondImportDoesNotStartWhileOneRuns)
{
    Run run;
    auto form = importForm(backupFile(backupSecret, false), run);
    form->setSecret(backupSecret);
    // The task is created but not driven, so the form is still busy with the first import.
    QCoro::Task<void> first = form->runImport(); // reads the file, then imports
    EXPECT_TRUE(form->busy());
    EXPECT_FALSE(form->canImport());
    // A second request while busy returns an already finished task. The single dismiss and onDone
    // pair below shows it did nothing.
    EXPECT_TRUE(form->runImport().isReady());
    runTask(std::move(first));
    EXPECT_EQ(run.events, (std::vector<QString>{"dismiss", "onDone"}));
    EXPECT_EQ(run.summary, (VaultStore::RestoreSummary{3, 2}));
}

TEST_F(BackupFormsTest, ARecoveryKeyBackupImportsWithTheKeyAsTyped)
{
    const QString key = VaultCrypto().generateRecoveryKey();
    Run run;
    auto form = importForm(backupFile(key, true), run);
    // Switching mode before typing means the secret is used as a recovery key, not as a
    // passphrase.
    form->toggleRecoveryMode();
    // Lowercase with the dashes removed still opens the backup, so this spelling of the key is
    // accepted.
    form->setSecret(key.toLower().remove(u'-'));
    runTask(form->runImport());
    EXPECT_FALSE(form->error());
    EXPECT_EQ(run.summary, (VaultStore::RestoreSummary{3, 2}));
}

TEST_F(BackupFormsTest, ExportNeedsSixCharactersAndAnExactConfirmation)
{
    ExportForm form(*store, {});
    // A thumbs-up with a skin-tone modifier: two code points, four UTF-16 units, shown as one
    // character. Five of them fail and six pass, so the six-character minimum counts what is
    // displayed. Five would already be twenty units or ten code points.
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
    const struct {
        QString secret;
        QString confirm;
        bool enabled;
    } cases[] = {
        {"12345", "12345", false},
        {"123456", "123456", true},
        {"  abcd", "  abcd", true}, // spaces count and are kept
        {thumbs.repeated(5), thumbs.repeated(5), false},
        {thumbs.repeated(6), thumbs.repeated(6), true},
        {"Secret", "secret", false},
        {"secret", "secret ", false},
        {"secret", "", false},
    };
    // One form serves every case. Each case overwrites both fields before canExport is read.
    for (const auto& c : cases) {
        form.setSecret(c.secret);
        form.setConfirm(c.confirm);
        EXPECT_EQ(form.canExport(), c.enabled)
            << c.secret.toStdString() << "|" << c.confirm.toStdString();
    }
}

TEST_F(BackupFormsTest, ACancelledSaveDialogWritesNothingAndKeepsTheFields)
{
    ExportForm form(*store, {});
    int asked = 0;
    // The save location is requested while the form is already busy, so the button cannot start a
    // second export during the dialog.
    QObject::connect(&form, &ExportForm::saveLocationRequested, &form, [&] {
        ++asked;
        EXPECT_TRUE(form.busy());
        EXPECT_EQ(form.exportTitle(), QStringLiteral("Exporting…"));
        EXPECT_FALSE(form.canExport());
    });
    bool dismissed = false;
    QObject::connect(&form, &ExportForm::dismissRequested, &form, [&] { dismissed = true; });
    form.setSecret(QStringLiteral(" passphrase "));
    form.setConfirm(QStringLiteral(" passphrase "));
    runTask(form.runExport());
    ASSERT_EQ(asked, 1);
    // nullopt stands for a cancelled dialog: the form must drop busy and write no file.
    runTask(form.saveLocationChosen(std::nullopt));

    EXPECT_FALSE(form.busy());
    EXPECT_FALSE(form.error());
    EXPECT_FALSE(dismissed);
    EXPECT_EQ(form.secret(), QStringLiteral(" passphrase "));
    EXPECT_EQ(form.confirm(), QStringLiteral(" passphrase "));
    EXPECT_EQ(QDir(home.path()).entryList(QStringList{QStringLiteral("*.rlvault")}, QDir::Files),
              QStringList());
}

namespace {

// The thread that last flushed a file to the disk.
std::atomic<QThread*> flushingThread = nullptr;

int notingSync(int fd)
{
    // Records the calling thread before the real flush, so the test can tell which thread synced.
    flushingThread = QThread::currentThread();
    return ::fsync(fd);
}

} // namespace

// The write and its flush to the disk happen on a worker, as the sealing does.
TEST_F(BackupFormsTest, AnExportIsSavedAtTheChosenPlaceAndOpensWithThePassphraseAsTyped)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("exported"))));
    const AtomicFile::Sync previousSync = AtomicFile::setSync(&notingSync);
    // Restores the process-wide sync hook even if an assertion below ends the test early.
    const auto restore = qScopeGuard([previousSync] { AtomicFile::setSync(previousSync); });
    ExportForm form(*store, {});
    bool dismissed = false;
    QObject::connect(&form, &ExportForm::dismissRequested, &form, [&] { dismissed = true; });
    form.setSecret(QStringLiteral(" spaced secret "));
    form.setConfirm(QStringLiteral(" spaced secret "));
    runTask(form.runExport());
    // The chosen file already exists, so the export must replace its contents.
    const QString path = writeFile(QStringLiteral("replaced.rlvault"), "old contents");
    runTask(form.saveLocationChosen(path));
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(form.error());
    ASSERT_NE(flushingThread.load(), nullptr);
    // The flush ran off the test thread, which runs the form's code.
    EXPECT_NE(flushingThread.load(), QThread::currentThread());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The passphrase with its leading and trailing spaces opens the file, so the spaces were kept
    // when sealing.
    const QString payload = payloadText(
        VaultCrypto().openBackupEnvelope(file.readAll(), QStringLiteral(" spaced secret "), false));
    EXPECT_TRUE(payload.contains(QStringLiteral("exported")));
    // The form has already written and cleared its pending backup, so a repeated answer must not
    // write again or fail.
    runTask(form.saveLocationChosen(path)); // a stray second answer has nothing to write
}

TEST_F(BackupFormsTest, ExportedBackupsAreTheOwnersAloneWhateverTheUmask)
{
    // Umask(0) would let newly created files come out readable by others, so both a new file and a
    // replaced existing file must end as 0600.
    const Umask permissive(0);
    const QString fresh = home.path() + QStringLiteral("/fresh.rlvault");
    const QString replaced = writeFile(QStringLiteral("replaced.rlvault"), "old contents");
    for (const QString& path : {fresh, replaced}) {
        ExportForm form(*store, {});
        form.setSecret(backupSecret);
        form.setConfirm(backupSecret);
        runTask(form.runExport());
        runTask(form.saveLocationChosen(path));
        ASSERT_FALSE(form.error());
        EXPECT_EQ(permissionBits(path), 0600) << path.toStdString();
    }
}

// Sealing derives a key at the vault's full cost: it runs on a worker thread, one export at a
// time, with "Exporting…" on the button meanwhile; a sheet closed meanwhile is left alone.
TEST_F(BackupFormsTest, AnExportIsSealedOnAWorkerThreadOneAtATime)
{
    // Records the thread of every random draw, so the test can see where sealing ran.
    ThreadNotingRandom random;
    VaultStore::Environment env;
    env.secrets = secrets;
    env.presence = presence;
    env.crypto = &random;
    // A separate vault using the fixture's cheap key derivation, with the noting random source, so
    // the test stays quick.
    VaultStore noting(vaultPath(), cheapKdf, std::move(env));
    runTask(noting.unlockAsync(passphrase));
    ASSERT_FALSE(noting.isLocked());

    ExportForm form(noting, {});
    int asked = 0;
    QObject::connect(&form, &ExportForm::saveLocationRequested, &form, [&] { ++asked; });
    form.setSecret(backupSecret);
    form.setConfirm(backupSecret);
    QCoro::Task<void> first = form.runExport();
    EXPECT_TRUE(form.busy());
    EXPECT_EQ(form.exportTitle(), QStringLiteral("Exporting…"));
    EXPECT_FALSE(form.canExport());
    // While the first export is sealing, a second call returns a task that is already finished.
    EXPECT_TRUE(form.runExport().isReady()); // no second one starts
    runTask(std::move(first));
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(random.threads().empty());
    // No random draw happened on the test thread.
    EXPECT_FALSE(random.threads().count(QThread::currentThread()));

    // The form is destroyed while its sealing task is still pending. Finishing the task must not
    // request a save location or leave the store busy.
    auto closed = std::make_unique<ExportForm>(noting, ExportForm::OnUnconfirmed());
    QObject::connect(closed.get(), &ExportForm::saveLocationRequested, closed.get(),
                     [&] { ++asked; });
    closed->setSecret(backupSecret);
    closed->setConfirm(backupSecret);
    QCoro::Task<void> sealing = closed->runExport();
    closed.reset();
    runTask(std::move(sealing));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(noting.busy());
}

TEST_F(BackupFormsTest, ExportFailuresSayExportFailed)
{
    ExportForm unwritable(*store, {});
    unwritable.setSecret(backupSecret);
    unwritable.setConfirm(backupSecret);
    runTask(unwritable.runExport());
    // The parent folder does not exist, so writing fails after sealing succeeded.
    runTask(unwritable.saveLocationChosen(home.path() + QStringLiteral("/no/such/dir/b.rlvault")));
    EXPECT_EQ(unwritable.error(), QStringLiteral("Export failed."));
    EXPECT_FALSE(unwritable.busy());

    // A locked store makes the export fail before any save location is requested.
    store->lock();
    ExportForm locked(*store, {});
    bool asked = false;
    QObject::connect(&locked, &ExportForm::saveLocationRequested, &locked, [&] { asked = true; });
    locked.setSecret(backupSecret);
    locked.setConfirm(backupSecret);
    runTask(locked.runExport());
    EXPECT_FALSE(asked);
    EXPECT_EQ(locked.error(), QStringLiteral("Export failed."));
    EXPECT_FALSE(locked.busy());
}

// A failed folder flush leaves the chosen file holding the backup, the old one gone: the export
// is done, with the warning the Private Space gives its own unconfirmed saves. A failed file
// flush leaves the old file as it was.
TEST_F(BackupFormsTest, AnExportTheDiskDidNotConfirmIsDoneWithAWarning)
{
    // Cases pair a sync failure mode with the events, error and file contents it should leave.
    struct Case {
        const char* name;
        FailingSync::Failing failing;
        std::vector<QString> events;
        std::optional<QString> error;
        bool holdsBackup;
    };
    const QString warning = QStringLiteral(
        "Saved, but the disk did not confirm it: a power cut could undo this change.");
    // foldersOnly fails only the folder flush: the sheet closes, then the warning goes to the
    // callback. everything also fails the file flush: no events, an error, and the old file
    // untouched.
    const Case cases[] = {
        {"folder", FailingSync::Failing::foldersOnly, {"dismiss", warning}, std::nullopt, true},
        {"file", FailingSync::Failing::everything, {}, QStringLiteral("Export failed."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QString> events;
        // The second constructor argument receives the warning text, so warnings appear in the
        // same event list as dismissals.
        ExportForm form(*store, [&events](const QString& text) { events.push_back(text); });
        QObject::connect(&form, &ExportForm::dismissRequested, &form,
                         [&events] { events.push_back(QStringLiteral("dismiss")); });
        form.setSecret(backupSecret);
        form.setConfirm(backupSecret);
        runTask(form.runExport());
        // Rewritten in each case, so the second case checks against freshly restored old contents.
        const QString path = writeFile(QStringLiteral("replaced.rlvault"), "old contents");
        {
            // Sync failures are active only during the save, not during sealing or the checks
            // below.
            const FailingSync failing(c.failing);
            runTask(form.saveLocationChosen(path));
        }
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(form.error(), c.error);

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        if (c.holdsBackup)
            EXPECT_NO_THROW(VaultCrypto().openBackupEnvelope(contents, backupSecret, false));
        else
            EXPECT_EQ(contents, "old contents");
    }
}

// Uses the plain fixture, since the dialogs need only the home folder and no store.
TEST_F(VaultUiTest, TheFileDialogsAreLimitedToBackupsAndStartInTheHomeFolder)
{
    const QString homeFolder = QDir(home.path()).absolutePath();
    // The dialog has no parent, so the unique_ptr is its only owner.
    std::unique_ptr<QFileDialog> save(BackupFileDialogs::saveDialog(nullptr));
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->nameFilters(), QStringList{"Private Space backup (*.rlvault)"});
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("rlvault"));
    EXPECT_EQ(save->directory().absolutePath(), homeFolder);
    // The save dialog starts with a default file name already selected in the home folder.
    EXPECT_EQ(save->selectedFiles(),
              QStringList{homeFolder + QStringLiteral("/Ringlore-PrivateSpace.rlvault")});

    std::unique_ptr<QFileDialog> open(BackupFileDialogs::openDialog(nullptr));
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->nameFilters(), QStringList{"Private Space backup (*.rlvault)"});
    EXPECT_EQ(open->directory().absolutePath(), homeFolder);
}
