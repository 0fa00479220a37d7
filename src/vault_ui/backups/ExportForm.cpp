#include "vault_ui/backups/ExportForm.h"

#include "platform/AtomicFile.h"
#include "platform/Unicode.h"
#include "vault/UnconfirmedSave.h"
#include "vault/VaultStore.h"
#include "vault/WorkerResult.h"
#include "vault_ui/VaultUiLog.h"

#include <QPointer>
#include <QtConcurrent>

namespace ringlore::vaultui {

namespace {

constexpr qsizetype minPassphraseCharacters = 6;

// Run on a worker: nothing it throws leaves it.
AtomicFile::Outcome writeBackup(const QString& path, const QByteArray& contents)
{
    const QByteArrayView piece(contents);
    QString failure;
    AtomicFile::Outcome outcome = AtomicFile::Outcome::failed;
    try {
        outcome = AtomicFile::replace(path, std::span(&piece, 1), &failure);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    if (outcome != AtomicFile::Outcome::written)
        qCWarning(lcVaultUi, "The backup was not %s %s: %s",
                  outcome == AtomicFile::Outcome::failed ? "written to" : "confirmed on disk at",
                  qUtf8Printable(path), qUtf8Printable(failure));
    return outcome;
}

} // namespace

const QString ExportForm::failureText = QStringLiteral("Export failed.");

ExportForm::ExportForm(VaultStore& store, OnUnconfirmed onUnconfirmed, QObject* parent)
    : QObject(parent), m_store(store), m_onUnconfirmed(std::move(onUnconfirmed))
{
}

ExportForm::~ExportForm()
{
    cleanse(m_secret);
    cleanse(m_confirm);
}

void ExportForm::setSecret(const QString& secret)
{
    replaceSecret(m_secret, secret);
    emit changed();
}

void ExportForm::setConfirm(const QString& confirm)
{
    replaceSecret(m_confirm, confirm);
    emit changed();
}

bool ExportForm::canExport() const
{
    return characterCount(m_secret) >= minPassphraseCharacters && m_secret == m_confirm && !m_busy;
}

QString ExportForm::exportTitle() const
{
    return m_busy ? QStringLiteral("Exporting…") : QStringLiteral("Export");
}

QCoro::Task<void> ExportForm::runExport()
{
    if (m_busy)
        co_return;
    m_busy = true;
    m_error.reset();
    emit changed();
    // The sheet may close while the backup is sealed: after the wait, only the guarded pointer.
    const QPointer<ExportForm> form(this);
    std::optional<QByteArray> backup;
    try {
        backup = co_await m_store.exportBackupAsync(m_secret);
    } catch (const std::exception&) {
    }
    if (!form)
        co_return;
    if (!backup) {
        form->fail();
        co_return;
    }
    form->m_backup = std::move(backup);
    emit form->saveLocationRequested();
}

QCoro::Task<void> ExportForm::saveLocationChosen(std::optional<QString> path)
{
    if (!m_backup)
        co_return;
    QByteArray backup = std::exchange(m_backup, std::nullopt).value();
    if (!path) {
        m_busy = false;
        emit changed();
        co_return;
    }
    // The backup holds every record: the write makes it the owner's alone (0600), and its
    // flush to the disk may take a while, so it runs on a worker.
    const QPointer<ExportForm> form(this);
    const AtomicFile::Outcome outcome =
        co_await resultLater(QtConcurrent::run(&writeBackup, std::move(*path), std::move(backup)));
    if (!form)
        co_return;
    if (outcome == AtomicFile::Outcome::failed) {
        form->fail();
        co_return;
    }
    // Unconfirmed, the chosen file already holds the backup: the old one is gone either way.
    // The sheet may go with its dismissal.
    const OnUnconfirmed onUnconfirmed = form->m_onUnconfirmed;
    emit form->dismissRequested();
    if (outcome == AtomicFile::Outcome::unconfirmed && onUnconfirmed)
        onUnconfirmed(UnconfirmedSave::text);
}

void ExportForm::fail()
{
    m_error = failureText;
    m_busy = false;
    emit changed();
}

} // namespace ringlore::vaultui
