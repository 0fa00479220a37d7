/*
 * Holds the typed passphrase and confirmation, gates the Create button, and starts the store's
 * setup. changed fires on each edit and on each change of the store's error or busy state, so the
 * view re-renders for all of them.
 */
#include "vault_ui/setup/SetupForm.h"

#include "platform/Unicode.h"
#include "vault/VaultStore.h"

namespace ringlore::vaultui {

namespace {

constexpr qsizetype minPassphraseCharacters = 6;

} // namespace

SetupForm::SetupForm(VaultStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &VaultStore::errorChanged, this, &SetupForm::changed);
    connect(&m_store, &VaultStore::busyChanged, this, &SetupForm::changed);
}

SetupForm::~SetupForm()
{
    cleanse(m_passphrase);
    cleanse(m_confirm);
}

void SetupForm::setPassphrase(const QString& passphrase)
{
    replaceSecret(m_passphrase, passphrase);
    emit changed();
}

void SetupForm::setConfirm(const QString& confirm)
{
    replaceSecret(m_confirm, confirm);
    emit changed();
}

bool SetupForm::canCreate() const
{
    // Only length and presence are checked here. For example, a 5-character passphrase keeps
    // Create off. Whether the two texts match is left to the store.
    return characterCount(m_passphrase) >= minPassphraseCharacters && !m_confirm.isEmpty() &&
           !m_store.busy();
}

QString SetupForm::createTitle() const
{
    return m_store.busy() ? QStringLiteral("Creating…") : QStringLiteral("Create Vault");
}

QCoro::Task<void> SetupForm::createVault()
{
    // Guards against a second start while setup runs, because canCreate is not checked here.
    if (m_store.busy())
        co_return;
    m_store.setError(std::nullopt);
    co_await m_store.setupAsync(m_passphrase, m_confirm);
}

std::optional<QString> SetupForm::error() const
{
    return m_store.error();
}

} // namespace ringlore::vaultui
