#pragma once

#include "vault/VaultStore.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore::vaultui {

// The import sheet of a picked backup file: the passphrase or recovery key it was exported
// with, one attempt at a time, and one sentence for every failure. The form owns the typed
// secret: each text it lets go of is cleansed (see cleanse), so the sheet's field lets go of
// its own first.
class ImportForm : public QObject {
    Q_OBJECT

public:
    using OnDone = std::function<void(const VaultStore::RestoreSummary&)>;

    static const QString failureText;  // "Could not open backup — wrong passphrase or ..."
    static const QString tooLargeText; // "Could not open backup — the file is larger than 1 GB."
    static const QString notRegularText; // "Could not open backup — the file is not a regular ..."

    ImportForm(VaultStore& store, QString path, OnDone onDone, QObject* parent = nullptr);
    ~ImportForm() override;

    QString fileName() const; // the file's last path component, verbatim
    QString secret() const { return m_secret; }
    void setSecret(const QString& secret);
    bool isRecovery() const { return m_isRecovery; }
    std::optional<QString> error() const { return m_error; }
    bool busy() const { return m_busy; }

    bool canImport() const;      // a secret (no trimming) and not busy
    QString importTitle() const; // "Import", "Importing…" while busy
    QString modeTitle() const;   // "Use recovery key", or "Use passphrase" in recovery mode

    // Switches between passphrase and recovery key; keeps the secret, clears the error.
    void toggleRecoveryMode();
    // Reads the file (BackupFile::read) and merges it into the vault with the secret as typed,
    // the reading, the key derivation and the sealing off the main thread. On
    // success asks for the sheet to be dismissed, then hands the summary to onDone (busy
    // stays set). On failure clears busy and shows failureText, tooLargeText for a file
    // above BackupFile::maxBytes, notRegularText for a named pipe, a device or the like, or
    // the store's error when the backup opened but the vault file could not be written. Does
    // nothing while an import runs.
    QCoro::Task<void> runImport();

signals:
    void changed();
    void dismissRequested();

private:
    void fail(const QString& error);

    VaultStore& m_store;
    QString m_path;
    OnDone m_onDone;
    QString m_secret;
    bool m_isRecovery = false;
    std::optional<QString> m_error;
    bool m_busy = false;
};

} // namespace ringlore::vaultui
