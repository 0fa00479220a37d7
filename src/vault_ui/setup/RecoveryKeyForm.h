#pragma once

#include <QObject>
#include <QString>

class QClipboard;

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

// The one showing of a new vault's recovery key: the key can be copied, and "I saved it"
// lets it go. The copy is marked as a secret so that clipboard managers keep no history of
// it, and it is taken off the clipboard again when the showing ends: when the user confirms,
// and when the screen goes without that (the vault locked, the pane or the app closed).
//
// The key stays the store's alone, read from it when needed, so that the store overwrites
// it as it lets it go; whatever shows it lets go of its copy first.
class RecoveryKeyForm : public QObject {
    Q_OBJECT

public:
    // The MIME type and value by which clipboard managers recognise a secret.
    static const QString secretHintType; // "x-kde-passwordManagerHint"
    static const QByteArray secretHint;  // "secret"

    RecoveryKeyForm(VaultStore& store, QClipboard& clipboard, QObject* parent = nullptr);
    ~RecoveryKeyForm() override;

    QString key() const; // the store's key, empty once it is gone
    bool copied() const { return m_copied; }
    QString copyTitle() const; // "Copy", then "Copied"

    // Replaces the clipboard's contents with the key as plain text.
    void copyKey();
    // Clears the clipboard and the selection where they still hold the key, then the
    // store's key, which ends the showing.
    void confirmSaved();

signals:
    void changed();

private:
    // Clears the clipboard and the selection where they still hold the key.
    void forgetCopy();

    VaultStore& m_store;
    QClipboard& m_clipboard;
    bool m_copied = false;
};

} // namespace ringlore::vaultui
