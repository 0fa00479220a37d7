/*
 * Drives one import of a picked backup file. The sheet sets the secret and the mode, and runImport
 * reads the file and hands its bytes to VaultStore::importBackupAsync. Every way it can fail ends
 * in fail(), which stores one sentence and clears busy. Success emits dismissRequested and then
 * calls onDone with the summary.
 */
#include "vault_ui/backups/ImportForm.h"

#include "vault/BackupFile.h"

#include <QFileInfo>
#include <QPointer>

namespace ringlore::vaultui {

const QString ImportForm::failureText =
    QStringLiteral("Could not open backup — wrong passphrase or corrupted file.");
const QString ImportForm::tooLargeText =
    QStringLiteral("Could not open backup — the file is larger than 1 GB.");
const QString ImportForm::notRegularText =
    QStringLiteral("Could not open backup — the file is not a regular file.");

namespace {

// Maps a read failure to its sentence: tooLarge and notRegular get their own, unreadable gets the
// general failureText.
QString readFailureText(BackupFile::Contents::Failure failure)
{
    switch (failure) {
    case BackupFile::Contents::Failure::tooLarge:
        return ImportForm::tooLargeText;
    case BackupFile::Contents::Failure::notRegular:
        return ImportForm::notRegularText;
    case BackupFile::Contents::Failure::unreadable:
        break;
    }
    return ImportForm::failureText;
}

} // namespace

ImportForm::ImportForm(VaultStore& store, QString path, OnDone onDone, QObject* parent)
    : QObject(parent), m_store(store), m_path(std::move(path)), m_onDone(std::move(onDone))
{
}

QString ImportForm::fileName() const
{
    return QFileInfo(m_path).fileName();
}

ImportForm::~ImportForm()
{
    cleanse(m_secret);
}

void ImportForm::setSecret(const QString& secret)
{
    replaceSecret(m_secret, secret);
    emit changed();
}

bool ImportForm::canImport() const
{
    return !m_secret.isEmpty() && !m_busy;
}

QString ImportForm::importTitle() const
{
    return m_busy ? QStringLiteral("Importing…") : QStringLiteral("Import");
}

QString ImportForm::modeTitle() const
{
    // The title names the other mode, the one the button switches to.
    return m_isRecovery ? QStringLiteral("Use passphrase") : QStringLiteral("Use recovery key");
}

void ImportForm::toggleRecoveryMode()
{
    // The secret is kept, so the same text can be tried as a passphrase or as a recovery key.
    m_isRecovery = !m_isRecovery;
    m_error.reset();
    emit changed();
}

QCoro::Task<void> ImportForm::runImport()
{
    if (m_busy)
        co_return;
    m_busy = true;
    m_error.reset();
    emit changed();
    // Clears the store's error so that a save failure below reports only this import's error, with
    // failureText as the fallback.
    m_store.setError(std::nullopt);

    // The secret and mode as they were when the import was asked for. The sheet may close
    // while the file is read or the import runs: after a wait, only the guarded pointer.
    QString secret = m_secret;
    // Working on a copy keeps edits made during the waits from changing the attempt, and the copy
    // is cleansed when the coroutine leaves.
    const CleansedOnExit wipe(secret);
    const bool isRecovery = m_isRecovery;
    const QPointer<ImportForm> form(this);
    BackupFile::Contents file = co_await BackupFile::read(m_path);
    // After each co_await the form may already be deleted, so it is reached only through the
    // guarded pointer.
    if (!form)
        co_return;
    if (!file.bytes) {
        form->fail(readFailureText(file.failure));
        co_return;
    }
    VaultStore::RestoreSummary summary;
    bool saveFailed = false;
    bool imported = true;
    try {
        summary =
            co_await form->m_store.importBackupAsync(std::move(*file.bytes), secret, isRecovery);
    } catch (const VaultSaveError&) {
        // VaultSaveError is caught first, so a failure to write the vault file is told apart from
        // a backup that did not open.
        saveFailed = true;
    } catch (const std::exception&) {
        imported = false;
    }
    if (!form)
        co_return;
    if (saveFailed) {
        // The backup opened; the vault file is what failed, in the store's words.
        form->fail(form->m_store.error().value_or(failureText));
        co_return;
    }
    if (!imported) {
        form->fail(failureText);
        co_return;
    }
    // busy stays set on success, so the button stays disabled until the sheet closes.
    const OnDone onDone = form->m_onDone; // the sheet may go with its dismissal
    emit form->dismissRequested();
    if (onDone)
        onDone(summary);
}

void ImportForm::fail(const QString& error)
{
    m_error = error;
    m_busy = false;
    emit changed();
}

} // namespace ringlore::vaultui
