/*
 * Copies the store's recovery key to the clipboard with a secret hint, and takes it off again on
 * confirmation or destruction. The key is never held here; key() reads it from the store each
 * time.
 */
#include "vault_ui/setup/RecoveryKeyForm.h"

#include "vault/VaultStore.h"

#include <QClipboard>
#include <QMimeData>

namespace ringlore::vaultui {

const QString RecoveryKeyForm::secretHintType = QStringLiteral("x-kde-passwordManagerHint");
const QByteArray RecoveryKeyForm::secretHint = QByteArrayLiteral("secret");

RecoveryKeyForm::RecoveryKeyForm(VaultStore& store, QClipboard& clipboard, QObject* parent)
    : QObject(parent), m_store(store), m_clipboard(clipboard)
{
}

RecoveryKeyForm::~RecoveryKeyForm()
{
    forgetCopy();
}

QString RecoveryKeyForm::key() const
{
    return m_store.lastRecoveryKey().value_or(QString());
}

QString RecoveryKeyForm::copyTitle() const
{
    return m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy");
}

void RecoveryKeyForm::copyKey()
{
    auto* data = new QMimeData;
    data->setText(key());
    data->setData(secretHintType, secretHint);
    // The clipboard takes ownership of data.
    m_clipboard.setMimeData(data);
    m_copied = true;
    emit changed();
}

void RecoveryKeyForm::confirmSaved()
{
    forgetCopy();
    // forgetCopy has to run first, because it compares against key(), which is empty once the
    // store's key is gone.
    m_store.setLastRecoveryKey(std::nullopt);
}

void RecoveryKeyForm::forgetCopy()
{
    const QString shown = key();
    for (QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        // Cleared only while the text still equals the key, so anything copied since stays. An
        // empty key clears nothing.
        if (!shown.isEmpty() && m_clipboard.text(mode) == shown)
            m_clipboard.clear(mode);
    }
}

} // namespace ringlore::vaultui
