#pragma once

#include "vault/VaultItems.h"
#include "vault/VaultStore.h"
#include "vault_ui/browser/VaultSection.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace ringlore {
class VaultAudioPlayer;
}

namespace ringlore::vaultui {

class PresenceAvailability;

// The unlocked Private Space: the selected section, the sheet or file picker on screen, the
// notice after an import or an export the disk did not confirm, the fingerprint switch, and
// the row actions of the section lists. It starts afresh each time the browser is shown
// (notes, no notice, nothing open).
//
// Every store operation started here clears the store's error first, so that error() is the
// failure of the last operation, which the browser shows; a failed save is never silent.
class VaultBrowser : public QObject {
    Q_OBJECT

public:
    // What is presented over the browser; one at a time.
    enum class Sheet {
        none,
        noteEditor,
        promiseEditor,
        contactEditor,
        exportBackup,
        importPicker, // the file picker for a backup
        importBackup, // the import sheet for importPath()
    };

    // Whether presence can be checked is the pane's kept answer, followed as it changes.
    VaultBrowser(VaultStore& store, const PresenceAvailability& presence,
                 std::unique_ptr<VaultAudioPlayer> player, QObject* parent = nullptr);
    ~VaultBrowser() override;

    VaultStore& store() const { return m_store; }
    VaultAudioPlayer& player() const { return *m_player; }

    VaultSection section() const { return m_section; }
    void setSection(VaultSection section);
    std::optional<QString> notice() const { return m_notice; }
    std::optional<QString> error() const { return m_store.error(); }
    Sheet sheet() const { return m_sheet; }
    std::optional<QString> importPath() const { return m_importPath; }
    // The note the note editor works on; nothing for a new note.
    std::optional<VaultNoteItem> editingNote() const { return m_editingNote; }

    // The fingerprint switch: shown while presence can be checked, and always while a keyring
    // copy exists, so that a stored copy can be removed.
    bool showsTouchIdSwitch() const;
    QString touchIdSymbol() const;  // "touchid" while enabled, else "touchid.slash"
    QString touchIdTooltip() const; // "Disable Touch ID unlock" / "Enable Touch ID unlock"
    // Removes the keyring copy when enabled; otherwise stores one.
    void toggleTouchId();
    void lock();

    // The backup menu.
    void startImport();
    void startExport();
    // The file picker's answer: a picked file opens the import sheet; a cancel opens nothing.
    void importPicked(const std::optional<QString>& path);
    // After a successful import: "Imported <n> records from <m> collections."
    void showImportNotice(const VaultStore::RestoreSummary& summary);
    // After an export whose file the disk did not confirm: the warning, as the notice.
    void showExportWarning(const QString& warning);
    // The sheet or picker on screen went away.
    void sheetClosed();

    // Row and add-bar actions of the section lists.
    void addNote();
    void editNote(const VaultNoteItem& note);
    void addPromise();
    void addContact();
    void togglePromise(const QString& id);
    void deleteItem(VaultSection section, const QString& id);
    void togglePlayback(const VaultAudioItem& audio);

signals:
    void changed(); // section, notice or the fingerprint switch changed
    void sheetChanged();

private:
    void present(Sheet sheet);

    VaultStore& m_store;
    const PresenceAvailability& m_presence;
    std::unique_ptr<VaultAudioPlayer> m_player;
    VaultSection m_section = VaultSection::notes;
    std::optional<QString> m_notice;
    Sheet m_sheet = Sheet::none;
    std::optional<QString> m_importPath;
    std::optional<VaultNoteItem> m_editingNote;
};

} // namespace ringlore::vaultui
