#include "vault_ui/backups/ImportForm.h"

#include "platform/Unicode.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace ringlore::vaultui {

namespace {

// The whole file as text; nothing when it cannot be read or is not valid UTF-8.
std::optional<QString> readUtf8(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeUtf8(bytes);
}

} // namespace

const QString ImportForm::failureText =
    QStringLiteral("Could not open backup — wrong passphrase or corrupted file.");

ImportForm::ImportForm(VaultStore& store, QString path, OnDone onDone, QObject* parent)
    : QObject(parent), m_store(store), m_path(std::move(path)), m_onDone(std::move(onDone))
{
}

QString ImportForm::fileName() const
{
    return QFileInfo(m_path).fileName();
}

void ImportForm::setSecret(const QString& secret)
{
    m_secret = secret;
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
    return m_isRecovery ? QStringLiteral("Use passphrase") : QStringLiteral("Use recovery key");
}

void ImportForm::toggleRecoveryMode()
{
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
    m_store.setError(std::nullopt);

    const std::optional<QString> text = readUtf8(m_path);
    if (!text) {
        fail(failureText);
        co_return;
    }
    // The sheet may close while the import runs: after the wait, only the guarded pointer.
    const QPointer<ImportForm> form(this);
    VaultStore::RestoreSummary summary;
    bool saveFailed = false;
    bool imported = true;
    try {
        summary = co_await m_store.importBackupAsync(*text, m_secret, m_isRecovery);
    } catch (const VaultSaveError&) {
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
