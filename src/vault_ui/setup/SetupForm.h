#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

// The create form of a new vault: a passphrase and its confirmation, as typed. It holds
// them as their owner: each text it lets go of is cleansed (see cleanse), so the view's
// fields let go of theirs first.
class SetupForm : public QObject {
    Q_OBJECT

public:
    explicit SetupForm(VaultStore& store, QObject* parent = nullptr);
    ~SetupForm() override;

    QString passphrase() const { return m_passphrase; }
    void setPassphrase(const QString& passphrase);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString& confirm);

    // At least 6 characters in the passphrase, counted as typed, any confirmation, and no
    // vault being made. The store applies the passphrase rules themselves.
    bool canCreate() const;
    // "Create Vault", or "Creating…" while the vault is made.
    QString createTitle() const;
    // Clears the store's error, then sets the vault up off the main thread; the fields keep
    // their texts. Does nothing while the store is busy.
    QCoro::Task<void> createVault();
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
