/*
 * Holds the browser's state and turns user actions into store calls or sheet changes. changed()
 * fires for the section, the notice and the fingerprint switch. sheetChanged() fires for the
 * sheet, which the view opens through present(). Store writes run detached, and their results come
 * back through the store's own change and error signals.
 */
#include "vault_ui/browser/VaultBrowser.h"

#include "platform/RunDetached.h"
#include "vault/VaultAudioPlayer.h"
#include "vault_ui/PresenceAvailability.h"
#include "vault_ui/VaultUiLog.h"
#include "vault_ui/browser/SectionRows.h"

namespace ringlore::vaultui {

VaultBrowser::VaultBrowser(VaultStore& store, const PresenceAvailability& presence,
                           std::unique_ptr<VaultAudioPlayer> player, QObject* parent)
    : QObject(parent), m_store(store), m_presence(presence), m_player(std::move(player))
{
    // The fingerprint switch depends on both the stored biometric setting and presence
    // availability, so a change in either re-renders it.
    connect(&m_store, &VaultStore::biometricEnabledChanged, this, &VaultBrowser::changed);
    connect(&m_presence, &PresenceAvailability::changed, this, &VaultBrowser::changed);
}

VaultBrowser::~VaultBrowser() = default;

void VaultBrowser::setSection(VaultSection section)
{
    // Emits even when the section is unchanged; the view compares sections before rebuilding.
    m_section = section;
    emit changed();
}

bool VaultBrowser::showsTouchIdSwitch() const
{
    return m_presence.available() || m_store.biometricEnabled();
}

QString VaultBrowser::touchIdSymbol() const
{
    return m_store.biometricEnabled() ? QStringLiteral("touchid") : QStringLiteral("touchid.slash");
}

QString VaultBrowser::touchIdTooltip() const
{
    return m_store.biometricEnabled() ? QStringLiteral("Disable Touch ID unlock")
                                      : QStringLiteral("Enable Touch ID unlock");
}

void VaultBrowser::toggleTouchId()
{
    // Clears the error first so that a failure shown afterwards belongs to this toggle.
    m_store.setError(std::nullopt);
    if (m_store.biometricEnabled())
        m_store.disableBiometrics();
    else
        m_store.enableBiometrics();
}

void VaultBrowser::lock()
{
    m_store.lock();
}

void VaultBrowser::present(Sheet sheet)
{
    m_sheet = sheet;
    // Emits every time, so presenting Sheet::none still tells the view that nothing is open.
    emit sheetChanged();
}

void VaultBrowser::startImport()
{
    present(Sheet::importPicker);
}

void VaultBrowser::startExport()
{
    present(Sheet::exportBackup);
}

void VaultBrowser::importPicked(const std::optional<QString>& path)
{
    if (!path) {
        // A cancelled picker leaves importPath unchanged and closes the picker state.
        present(Sheet::none);
        return;
    }
    m_importPath = path;
    present(Sheet::importBackup);
}

void VaultBrowser::showImportNotice(const VaultStore::RestoreSummary& summary)
{
    // The import sheet is finished, so its path is no longer needed.
    m_importPath.reset();
    m_notice = QStringLiteral("Imported %1 records from %2 collections.")
                   .arg(summary.written)
                   .arg(summary.collections);
    emit changed();
}

void VaultBrowser::showExportWarning(const QString& warning)
{
    m_notice = warning;
    emit changed();
}

void VaultBrowser::sheetClosed()
{
    // Only the import sheet uses importPath, so only closing it drops the path.
    if (m_sheet == Sheet::importBackup)
        m_importPath.reset();
    present(Sheet::none);
}

void VaultBrowser::addNote()
{
    // Resetting the editing note makes the editor start a new note rather than reopen the last
    // edited one.
    m_editingNote.reset();
    present(Sheet::noteEditor);
}

void VaultBrowser::editNote(const VaultNoteItem& note)
{
    m_editingNote = note;
    present(Sheet::noteEditor);
}

void VaultBrowser::addPromise()
{
    present(Sheet::promiseEditor);
}

void VaultBrowser::addContact()
{
    present(Sheet::contactEditor);
}

void VaultBrowser::togglePromise(const QString& id)
{
    m_store.setError(std::nullopt);
    // Detached: any failure shows through the store's error, which was just cleared.
    runDetached(m_store.togglePromiseAsync(id), lcVaultUi);
}

void VaultBrowser::deleteItem(VaultSection section, const QString& id)
{
    const std::optional<QString> collection = SectionRows::deleteCollection(section);
    // Drafts and audio have no delete collection and return here without touching the store's
    // error.
    if (!collection)
        return;
    m_store.setError(std::nullopt);
    runDetached(m_store.deleteRecordAsync(*collection, id), lcVaultUi);
}

void VaultBrowser::togglePlayback(const VaultAudioItem& audio)
{
    // Playback errors do not go through the store, so the store's error is left as it is.
    SectionRows::togglePlayback(audio, *m_player);
}

} // namespace ringlore::vaultui
