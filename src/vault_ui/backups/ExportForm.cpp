#include "vault_ui/backups/ExportForm.h"

#include "platform/AtomicFile.h"
#include "vault/VaultStore.h"
#include "vault_ui/TextRules.h"

#include <QPointer>

namespace ringlore::vaultui {

namespace {

constexpr qsizetype minPassphraseCharacters = 6;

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
    std::optional<QString> backup;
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

void ExportForm::saveLocationChosen(const std::optional<QString>& path)
{
    if (!m_backup)
        return;
    const QString backup = std::exchange(m_backup, std::nullopt).value();
    if (!path) {
        m_busy = false;
        emit changed();
        return;
    }
    // The backup holds every record: the helper makes it the owner's alone (0600).
    if (!AtomicFile::write(*path, backup.toUtf8())) {
        fail();
        return;
    }
    emit dismissRequested();
}

void ExportForm::fail()
{
    m_error = failureText;
    m_busy = false;
    emit changed();
}

} // namespace ringlore::vaultui
