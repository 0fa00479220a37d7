#include "vault_ui/setup/SetupForm.h"

#include "vault/VaultStore.h"
#include "vault_ui/TextRules.h"

namespace ringlore::vaultui {

namespace {

constexpr qsizetype minPassphraseCharacters = 6;

} // namespace

SetupForm::SetupForm(VaultStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    connect(&m_store, &VaultStore::errorChanged, this, &SetupForm::changed);
}

void SetupForm::setPassphrase(const QString& passphrase)
{
    m_passphrase = passphrase;
    emit changed();
}

void SetupForm::setConfirm(const QString& confirm)
{
    m_confirm = confirm;
    emit changed();
}

bool SetupForm::canCreate() const
{
    return characterCount(m_passphrase) >= minPassphraseCharacters && !m_confirm.isEmpty();
}

void SetupForm::createVault()
{
    m_store.setError(std::nullopt);
    m_store.setup(m_passphrase, m_confirm);
}

std::optional<QString> SetupForm::error() const
{
    return m_store.error();
}

} // namespace ringlore::vaultui
