/*
 * Tests the vault browser pane and its SectionRows helpers: section raw values, per-section
 * placeholder and row texts, audio size lines and playback toggling, and then VaultBrowser against
 * a real unlocked VaultStore. The browser tracks which sheet is open, which note the editor works
 * on, the import path, and the notice or store error it shows. Row actions, deletes, the biometric
 * switch and lock all go through to the store. The writes those store changes start finish after
 * the browser's call returns, so tests wait for vault writes before checking saved state.
 */
#include "VaultUiFixture.h"
#include "vault/Base64.h"
#include "vault_ui/browser/SectionRows.h"
#include "vault_ui/browser/VaultBrowser.h"
#include "vault_ui/browser/VaultSection.h"

using namespace ringlore;
using namespace ringlore::test;
using namespace ringlore::vaultui;

namespace {

// Fixture with an unlocked vault and a browser over it, using the fixture's availability and a
// silent audio player.
class BrowserTest : public VaultUiTest {
protected:
    using Sheet = VaultBrowser::Sheet;

    // The changes the browser starts run on after its call returns: they end, and their tasks
    // with them, before the store goes.
    void TearDown() override { waitForVaultWrites(); }

    std::unique_ptr<VaultStore> store = makeVault();
    // Built after store because members initialize in declaration order, so *store already points
    // at the vault here; destruction runs the other way, so the browser goes first.
    VaultBrowser browser{*store, availability, silentPlayer()};
};

// Audio item with an empty third field. Tests vary only the id, the name and the base64 text in
// data.
VaultAudioItem clip(const QString& id, const QString& name, const QByteArray& data)
{
    return {id, name, QString(), data};
}

} // namespace

// Every section in allVaultSections must round-trip through rawValue and vaultSectionFromRawValue.
// The raw values must come in picker order.
TEST(VaultSection, RawValuesInPickerOrderAndExactLookup)
{
    QStringList raws;
    for (VaultSection section : allVaultSections) {
        raws << rawValue(section);
        EXPECT_EQ(vaultSectionFromRawValue(rawValue(section)), section);
    }
    EXPECT_EQ(raws, (QStringList{"Notes", "Contacts", "Promises", "Drafts", "Audio"}));
    // Lookup neither folds case nor trims, so both near misses give an empty optional.
    EXPECT_FALSE(vaultSectionFromRawValue(QStringLiteral("notes")));
    EXPECT_FALSE(vaultSectionFromRawValue(QStringLiteral("Notes ")));
}

// Only notes, contacts and promises name a collection to delete from. The add bar appears for
// exactly those sections.
TEST(SectionRows, TextsOfSectionsAndRows)
{
    const struct {
        VaultSection section;
        QString placeholder;
        std::optional<QString> collection;
    } sections[] = {
        {VaultSection::notes, "No private notes", "private_notes"},
        {VaultSection::contacts, "No private contacts", "private_contacts"},
        {VaultSection::promises, "No private promises", "private_promises"},
        {VaultSection::drafts, "No private drafts", std::nullopt},
        {VaultSection::audio, "No private audio", std::nullopt},
    };
    for (const auto& s : sections) {
        EXPECT_EQ(SectionRows::placeholderText(s.section), s.placeholder);
        EXPECT_EQ(SectionRows::deleteCollection(s.section), s.collection);
        // Ties hasAddBar to deleteCollection: drafts and audio have neither.
        EXPECT_EQ(SectionRows::hasAddBar(s.section), s.collection.has_value());
    }

    // Only an empty text becomes "(empty)"; whitespace-only text is shown as stored.
    EXPECT_EQ(SectionRows::noteRowLabel({"1", "", "", ""}), QStringLiteral("(empty)"));
    EXPECT_EQ(SectionRows::noteRowLabel({"1", "   ", "", ""}), QStringLiteral("   "));
    EXPECT_EQ(SectionRows::promiseSymbol({"1", "t", true, ""}),
              QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(SectionRows::promiseSymbol({"1", "t", false, ""}), QStringLiteral("circle"));
    // An unnamed clip falls back to "Voice memo"; a named one shows its name unchanged.
    EXPECT_EQ(SectionRows::audioTitle(clip("1", "", "")), QStringLiteral("Voice memo"));
    EXPECT_EQ(SectionRows::audioTitle(clip("1", "memo.m4a", "")), QStringLiteral("memo.m4a"));
}

// audioSizeLine counts characters of the base64 text, not decoded bytes, and divides by 1024
// rounding down. So 1023 gives "0 KB" and 4096 gives "4 KB", while an empty clip gives an empty
// line rather than "0 KB".
TEST(SectionRows, SizeLineCountsBase64CharactersInUnitsOf1024)
{
    const struct {
        qsizetype characters;
        QString line;
    } cases[] = {{0, ""}, {1023, "0 KB"}, {1024, "1 KB"}, {4096, "4 KB"}, {1'048'576, "1024 KB"}};
    for (const auto& c : cases) {
        EXPECT_EQ(SectionRows::audioSizeLine(clip("1", "", QByteArray(c.characters, 'A'))), c.line)
            << c.characters;
    }
}

// The backend's started counter counts only clips that actually began. Text that does not decode
// as base64 starts nothing and leaves the current clip alone. Toggling another clip switches to
// it, and toggling the playing clip stops it.
TEST(SectionRows, PlaybackSwitchesBetweenClipsAndIgnoresDamagedText)
{
    auto backend = std::make_unique<SilentClipBackend>();
    SilentClipBackend& platform = *backend;
    VaultAudioPlayer player(std::move(backend));
    // 3072 bytes encode to 4096 base64 characters. Both good clips share this data, so only their
    // ids tell them apart.
    const QByteArray data = QByteArray(3072, 'x').toBase64();
    const VaultAudioItem first = clip("A", "a.m4a", data);
    const VaultAudioItem second = clip("B", "", data);
    const VaultAudioItem damaged = clip("C", "c.m4a", "not base64!");

    // Damaged text with nothing playing: no start and no playing id.
    SectionRows::togglePlayback(damaged, player);
    EXPECT_EQ(platform.started, 0);
    EXPECT_FALSE(player.playingId());

    SectionRows::togglePlayback(first, player);
    EXPECT_EQ(SectionRows::playbackSymbol(first, player), QStringLiteral("stop.fill"));
    EXPECT_EQ(SectionRows::playbackSymbol(second, player), QStringLiteral("play.fill"));
    // Switching to the second clip stops the first. playbackSymbol follows playingId, not the
    // clip's data.
    SectionRows::togglePlayback(second, player);
    EXPECT_EQ(SectionRows::playbackSymbol(first, player), QStringLiteral("play.fill"));
    EXPECT_EQ(SectionRows::playbackSymbol(second, player), QStringLiteral("stop.fill"));
    SectionRows::togglePlayback(damaged, player); // changes nothing
    EXPECT_EQ(player.playingId(), QStringLiteral("B"));
    SectionRows::togglePlayback(second, player);
    EXPECT_FALSE(player.playingId());
    // Two starts in total: the damaged toggles and the final stop add none.
    EXPECT_EQ(platform.started, 2);
}

// A new browser shows notes, with no notice, no sheet and no note chosen for editing.
TEST_F(BrowserTest, StartsOnNotesWithNothingOpen)
{
    EXPECT_EQ(browser.section(), VaultSection::notes);
    EXPECT_FALSE(browser.notice());
    EXPECT_EQ(browser.sheet(), Sheet::none);
    EXPECT_FALSE(browser.editingNote());
}

// showImportNotice takes records then collections and never switches to singular wording, even for
// 0 or 1. The notice is not tied to a section.
TEST_F(BrowserTest, TheImportNoticeHasNoSingularAndOutlivesSectionChanges)
{
    browser.startImport();
    browser.importPicked(QStringLiteral("/tmp/a.rlvault"));
    browser.sheetClosed();
    browser.showImportNotice({0, 0});
    EXPECT_EQ(browser.notice(), QStringLiteral("Imported 0 records from 0 collections."));
    browser.showImportNotice({1, 1});
    EXPECT_EQ(browser.notice(), QStringLiteral("Imported 1 records from 1 collections."));
    browser.setSection(VaultSection::audio);
    EXPECT_EQ(browser.notice(), QStringLiteral("Imported 1 records from 1 collections."));
}

// A cancelled picker closes the sheet, records no path and keeps an earlier notice. A picked path
// opens the backup sheet. sheetClosed clears the path, so picking the same file again opens the
// sheet again.
TEST_F(BrowserTest, PickingABackupOpensItsSheetACancelOpensNothing)
{
    browser.showImportNotice({3, 2});
    browser.startImport();
    EXPECT_EQ(browser.sheet(), Sheet::importPicker);
    browser.importPicked(std::nullopt);
    EXPECT_EQ(browser.sheet(), Sheet::none);
    EXPECT_FALSE(browser.importPath());
    EXPECT_EQ(browser.notice(), QStringLiteral("Imported 3 records from 2 collections."));

    // The same file twice in a row: the first sheet's close cleared the file.
    for (int round = 0; round < 2; ++round) {
        browser.startImport();
        browser.importPicked(QStringLiteral("/tmp/same.rlvault"));
        EXPECT_EQ(browser.sheet(), Sheet::importBackup);
        EXPECT_EQ(browser.importPath(), QStringLiteral("/tmp/same.rlvault"));
        browser.sheetClosed();
        EXPECT_EQ(browser.sheet(), Sheet::none);
        EXPECT_FALSE(browser.importPath());
    }
}

// editNote opens the note editor on that note, and sheetClosed leaves editingNote set. Only
// addNote resets it to none. Each add and startExport opens its own sheet even while another sheet
// is open.
TEST_F(BrowserTest, AddAndEditChooseTheNoteTheEditorWorksOn)
{
    const VaultNoteItem note{"N", "text", "", ""};
    browser.editNote(note);
    EXPECT_EQ(browser.sheet(), Sheet::noteEditor);
    EXPECT_EQ(browser.editingNote(), note);
    browser.sheetClosed();
    EXPECT_EQ(browser.editingNote(), note); // kept until the next add or edit
    browser.addNote();
    EXPECT_FALSE(browser.editingNote());
    browser.sheetClosed();

    browser.addPromise();
    EXPECT_EQ(browser.sheet(), Sheet::promiseEditor);
    browser.addContact();
    EXPECT_EQ(browser.sheet(), Sheet::contactEditor);
    browser.startExport();
    EXPECT_EQ(browser.sheet(), Sheet::exportBackup);
}

// The store's lists show each row action as soon as the browser call returns. togglePromise flips
// done both ways, and deleteItem picks the collection from the section it is given.
TEST_F(BrowserTest, RowActionsGoToTheStore)
{
    ASSERT_TRUE(runTask(store->addPromiseAsync(QStringLiteral("call back"))));
    ASSERT_TRUE(runTask(store->addContactAsync(QStringLiteral("Ada"), QString())));
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("note"))));
    const QString promise = store->promises().at(0).id;

    browser.togglePromise(promise);
    EXPECT_TRUE(store->promises().at(0).done);
    browser.togglePromise(promise);
    EXPECT_FALSE(store->promises().at(0).done);

    browser.deleteItem(VaultSection::promises, promise);
    browser.deleteItem(VaultSection::contacts, store->contacts().at(0).id);
    browser.deleteItem(VaultSection::notes, store->notes().at(0).id);
    EXPECT_TRUE(store->promises().empty());
    EXPECT_TRUE(store->contacts().empty());
    EXPECT_TRUE(store->notes().empty());
    EXPECT_FALSE(browser.error());
}

// A failed save is never silent: the browser shows the store's error until the next
// operation it starts.
TEST_F(BrowserTest, AFailedOperationShowsTheStoresErrorUntilTheNextOne)
{
    ASSERT_TRUE(runTask(store->addPromiseAsync(QStringLiteral("call back"))));
    const QString promise = store->promises().at(0).id;
    // With writes blocked, the toggle shows in the list at once. Then the failed write rolls it
    // back and leaves the store's error showing on the browser.
    blockWrites();
    browser.togglePromise(promise);
    EXPECT_TRUE(store->promises().at(0).done); // shown at once
    waitForVaultWrites();
    EXPECT_EQ(browser.error(), QStringLiteral("Could not save vault"));
    EXPECT_FALSE(store->promises().at(0).done);

    unblockWrites();
    // Starting the next operation clears the old error immediately, before its own write finishes.
    browser.togglePromise(promise);
    EXPECT_FALSE(browser.error());
    waitForVaultWrites();
    EXPECT_FALSE(browser.error());
    EXPECT_TRUE(store->promises().at(0).done);
}

// The switch shows when biometrics are available or a keyring copy already exists, so an existing
// copy can still be removed; only with neither is it hidden. Each case builds a fresh browser
// after refreshing availability.
TEST_F(BrowserTest, TheTouchIdSwitchStaysWhileACopyExists)
{
    const struct {
        bool available;
        bool copy;
        bool shown;
    } cases[] = {
        {true, false, true}, {true, true, true}, {false, true, true}, {false, false, false}};
    for (const auto& c : cases) {
        presence->available = c.available;
        availability.refresh();
        if (c.copy)
            store->enableBiometrics();
        else
            store->disableBiometrics();
        VaultBrowser fresh(*store, availability, silentPlayer());
        EXPECT_EQ(fresh.showsTouchIdSwitch(), c.shown) << c.available << c.copy;
    }
}

// toggleTouchId removes the keyring copy when one exists and stores one otherwise. The symbol and
// tooltip follow whether a copy is held.
TEST_F(BrowserTest, TheTouchIdSwitchRemovesAndStoresTheCopy)
{
    store->enableBiometrics();
    ASSERT_TRUE(keychainHoldsKey());
    EXPECT_EQ(browser.touchIdSymbol(), QStringLiteral("touchid"));
    EXPECT_EQ(browser.touchIdTooltip(), QStringLiteral("Disable Touch ID unlock"));

    browser.toggleTouchId();
    EXPECT_FALSE(keychainHoldsKey());
    EXPECT_EQ(browser.touchIdSymbol(), QStringLiteral("touchid.slash"));
    EXPECT_EQ(browser.touchIdTooltip(), QStringLiteral("Enable Touch ID unlock"));

    browser.toggleTouchId();
    EXPECT_TRUE(keychainHoldsKey());
    EXPECT_EQ(browser.touchIdSymbol(), QStringLiteral("touchid"));

    // A keyring that refuses the copy: the icon stays, the store's reason is shown.
    browser.toggleTouchId();
    // The third toggle has just removed the copy, so the next toggle tries to store one into a
    // keyring that now refuses it.
    secrets->setAvailable(false);
    browser.toggleTouchId();
    EXPECT_EQ(browser.touchIdSymbol(), QStringLiteral("touchid.slash"));
    EXPECT_EQ(browser.error(), QStringLiteral("Could not enable Touch ID"));
}

// The browser's lock locks the store it was built over.
TEST_F(BrowserTest, LockLocksTheStore)
{
    browser.lock();
    EXPECT_TRUE(store->isLocked());
}
