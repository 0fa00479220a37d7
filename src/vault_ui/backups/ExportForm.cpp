#include "vault_ui/backups/ExportForm.h"

#include "platform/Unicode.h"
#include "vault/VaultStore.h"

#include <QSaveFile>

namespace ringlore::vaultui {

namespace {

constexpr qsizetype minPassphraseCharacters = 6;

// The backup holds every record: readable by its owner alone, whatever the umask.
bool writeAtomically(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

const QString ExportForm::failureText = QStringLiteral("Export failed.");

ExportForm::ExportForm(VaultStore& store, QObject* parent) : QObject(parent), m_store(store) {}

void ExportForm::setSecret(const QString& secret)
{
    m_secret = secret;
    emit changed();
}

void ExportForm::setConfirm(const QString& confirm)
{
    m_confirm = confirm;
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

void ExportForm::runExport()
{
    m_busy = true;
    m_error.reset();
    emit changed();
    try {
        m_backup = m_store.exportBackup(m_secret);
    } catch (const std::exception&) {
        fail();
        return;
    }
    emit saveLocationRequested();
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
    if (!writeAtomically(*path, backup)) {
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
