#pragma once

#include "platform/Ticker.h"
#include "vault_ui/WaitNotice.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

class PresenceAvailability;

// The locked screen: unlock by passphrase, by recovery key, or through the keyring copy of
// the master key once the user proved presence. The two texts are kept apart, so switching
// modes keeps what was typed in each; no attempt clears them. The form holds them as their
// owner: each text it lets go of is cleansed (see cleanse), so the view's fields let go of
// theirs first. An unlock reads the file after the changes made before it are written; when
// they hold it up, the status says why after a few seconds.
class UnlockForm : public QObject {
    Q_OBJECT

public:
    // Whether presence can be checked is the pane's kept answer, followed as it changes. The
    // timers tell when an unlock has waited long enough to say why.
    UnlockForm(VaultStore& store, const PresenceAvailability& presence, QObject* parent = nullptr,
               const Ticker::Factory& timers = &Ticker::make);
    ~UnlockForm() override;

    QString passphrase() const { return m_passphrase; }
    void setPassphrase(const QString& passphrase);
    QString recoveryKey() const { return m_recoveryKey; }
    void setRecoveryKey(const QString& recoveryKey);
    bool useRecovery() const { return m_useRecovery; }

    // "Unlock": the field shown is not empty (a single space counts) and no unlock runs.
    bool canUnlock() const;
    // An unlock runs (off the main thread); no other starts meanwhile.
    bool busy() const;
    QString unlockTitle() const; // "Unlock", or "Unlocking…" while an unlock runs
    // Why the unlock waits, once it has waited a few seconds for earlier changes.
    std::optional<QString> status() const;
    // The fingerprint button: a keyring copy is enabled, presence can be checked, and the
    // passphrase field is shown.
    bool offersTouchId() const;
    QString modeTitle() const; // "Use recovery key", or "Use passphrase" in recovery mode

    // Each clears the store's error first and does nothing while an unlock runs; a failure
    // leaves the store's text.
    QCoro::Task<void> unlock();
    QCoro::Task<void> unlockWithTouchId();
    // Changes nothing but the mode.
    void toggleRecoveryMode();

    std::optional<QString> error() const;

signals:
    void changed();

private:
    // Once the store's unlock started (its task runs until it first waits, and may end at
    // once): the status says why it waits after a few seconds.
    void noticeWait();

    VaultStore& m_store;
    const PresenceAvailability& m_presence;
    QString m_passphrase;
    QString m_recoveryKey;
    bool m_useRecovery = false;
    WaitNotice m_wait; // when the status says why the unlock waits
};

} // namespace ringlore::vaultui
