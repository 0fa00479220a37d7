#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

// The export sheet: a passphrase typed twice seals every readable record into backup text,
// which is saved where the user chooses. Choosing the place is asked for with
// saveLocationRequested() and answered with saveLocationChosen(), so no event loop runs
// inside an action. The form owns the typed passphrases: each text it lets go of is cleansed
// (see cleanse), so the sheet's fields let go of theirs first.
class ExportForm : public QObject {
    Q_OBJECT

public:
    // Given the warning to show when the backup replaced the chosen file but the disk did not
    // confirm it.
    using OnUnconfirmed = std::function<void(const QString& warning)>;

    static const QString failureText; // "Export failed."

    ExportForm(VaultStore& store, OnUnconfirmed onUnconfirmed, QObject* parent = nullptr);
    ~ExportForm() override;

    QString secret() const { return m_secret; }
    void setSecret(const QString& secret);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString& confirm);
    std::optional<QString> error() const { return m_error; }
    bool busy() const { return m_busy; }

    // At least 6 characters counted untrimmed, the confirmation exactly equal, not busy.
    bool canExport() const;
    QString exportTitle() const; // "Export", "Exporting…" while busy

    // Seals the backup with the passphrase as typed, the key derivation and the sealing off
    // the main thread, then asks where to save it. Does nothing while an export runs.
    QCoro::Task<void> runExport();
    // The save dialog's answer: nothing (cancelled) drops the backup and clears busy with no
    // message; a path gets the backup written atomically off the main thread, then the sheet
    // dismissed. A backup in place whose flush the disk did not confirm is done too: after the
    // dismissal, onUnconfirmed gets UnconfirmedSave::text.
    QCoro::Task<void> saveLocationChosen(std::optional<QString> path);

signals:
    void changed();
    void saveLocationRequested();
    void dismissRequested();

private:
    void fail();

    VaultStore& m_store;
    OnUnconfirmed m_onUnconfirmed;
    QString m_secret;
    QString m_confirm;
    std::optional<QString> m_error;
    bool m_busy = false;
    std::optional<QByteArray> m_backup; // the sealed backup waiting for its place
};

} // namespace ringlore::vaultui
