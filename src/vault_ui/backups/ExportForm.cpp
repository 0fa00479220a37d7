#include "vault_ui/backups/ExportForm.h"

#include "platform/AtomicFile.h"
#include "platform/Unicode.h"
#include "vault/VaultStore.h"
#include "vault/WorkerResult.h"
#include "vault_ui/VaultUiLog.h"

#include <QPointer>
#include <QtConcurrent>

namespace ringlore::vaultui {

namespace {

constexpr qsizetype minPassphraseCharacters = 6;

bool writeBackup(const QString& path, const QByteArray& contents)
{
    QString failure;
    if (AtomicFile::write(path, contents, &failure))
        return true;
    qCWarning(lcVaultUi, "The backup could not be written to %s: %s", qUtf8Printable(path),
              qUtf8Printable(failure));
    return false;
}

} // namespace

const QString ExportForm::failureText = QStringLiteral("Export failed.");

ExportForm::ExportForm(VaultStore& store, QObject* parent) : QObject(parent), m_store(store) {}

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
    const bool written =
        co_await resultLater(QtConcurrent::run(&writeBackup, std::move(*path), std::move(backup)));
    if (!form)
        co_return;
    if (!written) {
        form->fail();
        co_return;
    }
    emit form->dismissRequested();
}

void ExportForm::fail()
{
    m_error = failureText;
    m_busy = false;
    emit changed();
}

} // namespace ringlore::vaultui
