#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

// The create form of a new vault: a passphrase and its confirmation, as typed.
class SetupForm : public QObject {
    Q_OBJECT

public:
    explicit SetupForm(VaultStore& store, QObject* parent = nullptr);

    QString passphrase() const { return m_passphrase; }
    void setPassphrase(const QString& passphrase);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString& confirm);

    // At least 6 characters in the passphrase, counted as typed, and any confirmation. The
    // store applies the passphrase rules themselves.
    bool canCreate() const;
    // Clears the store's error, then sets the vault up; the fields keep their texts.
    void createVault();
    // The failure of the last attempt, in the store's words.
    std::optional<QString> error() const;

signals:
    void changed();

private:
    VaultStore& m_store;
    QString m_passphrase;
    QString m_confirm;
};

} // namespace ringlore::vaultui
