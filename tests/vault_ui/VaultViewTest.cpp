/*
 * Drives VaultView through its real widgets over the fixture's stores: setup, the recovery key,
 * unlock in both modes, and the browser with its sheets. Input is simulated key presses and
 * clicks. Store work finishes on later turns of the event loop, so tests wait with turnsTo,
 * comesToShow or comesToName instead of checking once. Secret handling is checked through WipeLog:
 * storageOf notes where a string's characters sit and clears earlier wipes, so a later wiped()
 * refers to exactly those bytes. BrowserViewTest seeds a vault with markup-like text, an unnamed
 * clip, notes, contacts and a promise, so that every section has rows to check.
 */
#include "vault_ui/VaultView.h"

#include "VaultUiFixture.h"
#include "fakes/FakeFprintd.h"
#include "fakes/WipeLog.h"
#include "platform/FprintdPresence.h"
#include "support/BackupPayloads.h"
#include "support/PrivateBus.h"
#include "support/RunTask.h"
#include "support/ShownText.h"
#include "support/WidgetLookup.h"
#include "vault/Base64.h"
#include "vault/VaultCrypto.h"
#include "vault_ui/backups/BackupFileDialogs.h"
#include "vault_ui/backups/ExportForm.h"
#include "vault_ui/backups/ExportView.h"
#include "vault_ui/backups/ImportForm.h"
#include "vault_ui/backups/ImportView.h"
#include "vault_ui/browser/SectionList.h"
#include "vault_ui/browser/VaultBrowser.h"
#include "vault_ui/browser/VaultListView.h"
#include "vault_ui/editors/ItemEditors.h"
#include "vault_ui/setup/SetupForm.h"
#include "vault_ui/setup/UnlockForm.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <vector>

using namespace ringlore;
using namespace ringlore::test;
using namespace ringlore::vaultui;

namespace {

// Where a text's characters are, noted without holding them; earlier wipes are forgotten, so
// that a wipe noted later is of these characters.
struct Storage {
    const void* data;
    // Length in bytes, not characters: "correct horse" has 13 QChars and so spans 26 bytes.
    std::size_t bytes;
};

Storage storageOf(const QString& text)
{
    // Cleared before the address is taken, so any wipe logged afterwards follows this call.
    WipeLog::clear();
    // Only the address and length are kept. Keeping the QString would hold a reference to its
    // implicitly shared buffer, and that would keep the characters alive that the test expects to
    // be overwritten.
    return {text.constData(), std::size_t(text.size()) * sizeof(QChar)};
}

// What assistive technology reads as the names of root's visible rows and controls (a label
// reads its text).
QStringList accessibleNames(QWidget* root)
{
    QStringList names;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // isVisibleTo judges visibility relative to root, so rows hidden inside root are skipped
        // even before root's window is shown. Labels are left out because they read their own
        // text.
        if (widget->isVisibleTo(root) && !qobject_cast<QLabel*>(widget))
            names << QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    }
    return names;
}

// Whether root comes to show a label of that text, or a row or control of that accessible
// name, however many turns of the event loop that takes (a widget added to a shown one is
// shown on a later turn).
bool comesToShow(QWidget* root, const QString& text)
{
    return waitUntil([&] { return showsText(root, text); }, std::chrono::seconds(5));
}

// Waits the same way as comesToShow, but against accessible names, for a text that a row or a
// button carries instead of a label, such as "Stop Voice memo" once a clip plays.
bool comesToName(QWidget* root, const QString& name)
{
    return waitUntil([&] { return accessibleNames(root).contains(name); }, std::chrono::seconds(5));
}

// Labels that would read outside text as markup.
int richLabels(QWidget* root)
{
    int rich = 0;
    for (QLabel* label : root->findChildren<QLabel*>())
        rich += label->textFormat() != Qt::PlainText;
    return rich;
}

// Types text as the keyboard does, into whatever has the focus in widget's window, until
// that window goes away.
void typeAtOnce(const QPointer<QDialog>& widget, const QString& text)
{
    for (QChar c : text) {
        // Checked again before every character, because a key may close the sheet partway through
        // the text. The QPointer turns null once the dialog is deleted.
        if (!widget || !widget->isVisible())
            return;
        // The key goes to the window handle, not a widget, so it lands wherever the focus is, as
        // real typing does. toLatin1 is enough for the ASCII texts typed here.
        QTest::keyClick(widget->windowHandle(), c.toLatin1());
    }
}

class VaultViewTest : public VaultUiTest {
protected:
    std::unique_ptr<VaultView> makeView(std::unique_ptr<VaultStore> store)
    {
        // Each view gets a player over SilentClipBackend, so Play and Stop run without sound.
        auto view =
            std::make_unique<VaultView>(std::move(store), presence, [] { return silentPlayer(); });
        // A fixed size, so that row positions and layout checks are measured in the same geometry
        // on every run.
        view->resize(820, 600);
        view->show();
        return view;
    }

    // Screens change only after the store's work completes, so the check waits up to five seconds
    // instead of reading the screen once.
    static bool turnsTo(VaultView& view, VaultScreen screen)
    {
        return waitUntil([&] { return view.screen() == screen; }, std::chrono::seconds(5));
    }

    static void type(QWidget* screen, const QString& field, const QString& text)
    {
        // keyClicks sends one key event per character, so the field's edit handling runs as it
        // does for a user, unlike setText.
        QTest::keyClicks(findNamed<QLineEdit>(screen, field), text);
    }
};

} // namespace

TEST_F(VaultViewTest, CreateShowTheKeyOnceBrowseLockAndUnlock)
{
    auto view = makeView(makeStore());
    // A store over a location with no vault file opens on setup.
    ASSERT_EQ(view->screen(), VaultScreen::setup);
    QWidget* setup = view->screenWidget();
    EXPECT_TRUE(unnamedControls(setup).isEmpty())
        << unnamedControls(setup).join(u',').toStdString();
    auto* create = findNamed<QPushButton>(setup, "Create Vault");
    type(setup, "Passphrase (min 6 characters)", passphrase);
    // One field filled is not enough; Create stays off while the confirmation is empty.
    EXPECT_FALSE(create->isEnabled());
    // The trailing "!" makes the two entries differ. Create still takes the click, and the
    // mismatch is reported as text instead of disabling the button.
    type(setup, "Confirm passphrase", passphrase + u'!');
    create->click();
    EXPECT_TRUE(showsText(setup, "Passphrases do not match"));
    // Backspace removes the "!", so both fields hold "correct horse".
    QTest::keyClick(findNamed<QLineEdit>(setup, "Confirm passphrase"), Qt::Key_Backspace);
    create->click();
    // The vault is made off the main thread; meanwhile the button says so and takes no click.
    EXPECT_EQ(create->accessibleName(), QStringLiteral("Creating…"));
    EXPECT_FALSE(create->isEnabled());
    ASSERT_TRUE(turnsTo(*view, VaultScreen::recoveryKey));

    QWidget* key = view->screenWidget();
    EXPECT_TRUE(unnamedControls(key).isEmpty());
    // The label shows the same key the store holds until the user confirms having saved it.
    EXPECT_EQ(findNamed<QLabel>(key, "Recovery key")->text(), view->store().lastRecoveryKey());
    QPushButton* copy = findNamed<QPushButton>(key, "Copy");
    copy->click();
    // The button's text confirms the copy.
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    QTest::keyClick(copy, Qt::Key_Return); // Return is "I saved it"
    ASSERT_TRUE(turnsTo(*view, VaultScreen::browser));
    // Confirming clears the store's copy of the key, so it is shown only this once.
    EXPECT_FALSE(view->store().lastRecoveryKey());

    QWidget* browser = view->screenWidget();
    EXPECT_TRUE(unnamedControls(browser).isEmpty())
        << unnamedControls(browser).join(u',').toStdString();
    findNamed<QToolButton>(browser, "Lock Private Space")->click();
    ASSERT_TRUE(turnsTo(*view, VaultScreen::unlock));

    QWidget* locked = view->screenWidget();
    EXPECT_TRUE(unnamedControls(locked).isEmpty());
    auto* unlock = findNamed<QPushButton>(locked, "Unlock");
    // Unlock is off while the field is empty, yet Return below still submits the empty passphrase.
    EXPECT_FALSE(unlock->isEnabled());
    QLineEdit* field = findNamed<QLineEdit>(locked, "Passphrase");
    QTest::keyClick(field, Qt::Key_Return); // tries the empty passphrase
    // Checked straight after the key press: the attempt is still running, and its failure text
    // arrives on a later turn.
    EXPECT_EQ(unlock->text(), QStringLiteral("Unlocking…"));
    EXPECT_EQ(unlock->accessibleName(), QStringLiteral("Unlocking…"));
    EXPECT_FALSE(unlock->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return showsText(locked, "Wrong passphrase"); }));
    // After the failure the button is back to its idle text and can be used again.
    EXPECT_EQ(unlock->text(), QStringLiteral("Unlock"));
    QTest::keyClicks(field, passphrase);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(turnsTo(*view, VaultScreen::browser));
}

TEST_F(VaultViewTest, TheRecoveryKeyFieldAndItsButtons)
{
    // A first store creates the vault and is dropped, keeping only its key. The view's new store
    // over the same file therefore starts locked.
    std::unique_ptr<VaultStore> first = makeStore();
    runTask(first->setupAsync(passphrase, passphrase));
    const QString key = first->lastRecoveryKey().value();
    first.reset();

    auto view = makeView(makeStore());
    ASSERT_EQ(view->screen(), VaultScreen::unlock);
    QWidget* locked = view->screenWidget();
    EXPECT_FALSE(findNamed<QPushButton>(locked, "Use recovery key") == nullptr);
    // Text typed in passphrase mode must survive the switch to the recovery key and back.
    type(locked, "Passphrase", QStringLiteral("typed"));
    findNamed<QPushButton>(locked, "Use recovery key")->click();
    QLineEdit* recovery = findNamed<QLineEdit>(locked, "Recovery key");
    // The recovery key echoes as typed, with Normal echo.
    EXPECT_EQ(recovery->echoMode(), QLineEdit::Normal);
    // Unlock stays off while the recovery field is empty.
    EXPECT_FALSE(findNamed<QPushButton>(locked, "Unlock")->isEnabled());
    // The key is entered in lower case and still unlocks below, so letter case does not matter.
    QTest::keyClicks(recovery, key.toLower());
    findNamed<QPushButton>(locked, "Use passphrase")->click();
    EXPECT_EQ(findNamed<QLineEdit>(locked, "Passphrase")->text(), QStringLiteral("typed"));
    findNamed<QPushButton>(locked, "Use recovery key")->click();
    // Back in recovery mode the field still holds the lower-cased key, which Unlock submits.
    findNamed<QPushButton>(locked, "Unlock")->click();
    ASSERT_TRUE(turnsTo(*view, VaultScreen::browser));
}

// The key reaches the clipboard only through Copy, marked secret, and leaves it with the
// screen, even when the app quits before "I saved it". However the screen goes, nothing of it
// still shares the key's characters when the store lets go of them, so they are overwritten.
TEST_F(VaultViewTest, TheRecoveryKeyLeavesNoCopyBehind)
{
    // Three ways the key screen can end. After each one the clipboard must be empty and the key's
    // characters overwritten.
    const struct {
        const char* how;
        std::function<void(std::unique_ptr<VaultView>&)> end;
    } endings[] = {
        {"I saved it",
         [](std::unique_ptr<VaultView>& view) {
             findNamed<QPushButton>(view->screenWidget(), "I saved it")->click();
         }},
        {"the pane left", [](std::unique_ptr<VaultView>& view) { view->hide(); }},
        {"the app quit", [](std::unique_ptr<VaultView>& view) { view.reset(); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.how);
        // The file is removed so that each ending starts from a fresh setup.
        QFile::remove(vaultPath());
        auto view = makeView(makeStore());
        // Setup runs on the view's store directly, skipping the form; the view follows the store
        // to the key screen.
        runTask(view->store().setupAsync(passphrase, passphrase));
        ASSERT_TRUE(turnsTo(*view, VaultScreen::recoveryKey));
        QWidget* screen = view->screenWidget();
        auto* key = findNamed<QLabel>(screen, "Recovery key");
        // A double click on the key would select a word if the label allowed selection. The key
        // must leave only through Copy.
        QTest::mouseDClick(key, Qt::LeftButton, {}, QPoint(24, key->height() / 2));
        EXPECT_FALSE(key->hasSelectedText());

        QClipboard& clipboard = *QGuiApplication::clipboard();
        findNamed<QPushButton>(screen, "Copy")->click();
        ASSERT_EQ(clipboard.text(), view->store().lastRecoveryKey());
        // Noted after the copy, so that only wipes caused by the ending are counted.
        const Storage stored = storageOf(view->store().lastRecoveryKey().value());
        ending.end(view);
        EXPECT_TRUE(clipboard.text().isEmpty());
        EXPECT_TRUE(WipeLog::wiped(stored.data, stored.bytes));
    }
}

// A typed passphrase is overwritten once its screen has gone: the fields let go of it before
// the form that holds it.
TEST_F(VaultViewTest, TypedPassphrasesAreOverwrittenWhenTheirScreenGoes)
{
    auto view = makeView(makeStore());
    QWidget* setup = view->screenWidget();
    type(setup, "Passphrase (min 6 characters)", passphrase);
    type(setup, "Confirm passphrase", passphrase);
    // The form's passphrase is noted before Create. The wipe must happen once the setup screen has
    // been replaced.
    const Storage created = storageOf(setup->findChild<SetupForm*>()->passphrase());
    findNamed<QPushButton>(setup, "Create Vault")->click();
    ASSERT_TRUE(turnsTo(*view, VaultScreen::recoveryKey));
    EXPECT_TRUE(WipeLog::wiped(created.data, created.bytes));

    findNamed<QPushButton>(view->screenWidget(), "I saved it")->click();
    ASSERT_TRUE(turnsTo(*view, VaultScreen::browser));
    // Locked through the store, not a button; the view turns to the unlock screen by itself.
    view->store().lock();
    ASSERT_TRUE(turnsTo(*view, VaultScreen::unlock));
    QWidget* locked = view->screenWidget();
    type(locked, "Passphrase", passphrase);
    // Noted just before Unlock, so the wipe checked below comes from leaving the unlock screen.
    const Storage unlocked = storageOf(locked->findChild<UnlockForm*>()->passphrase());
    findNamed<QPushButton>(locked, "Unlock")->click();
    ASSERT_TRUE(turnsTo(*view, VaultScreen::browser));
    EXPECT_TRUE(WipeLog::wiped(unlocked.data, unlocked.bytes));
}

// Each field that holds a secret, edited as users do: at its front, at its end, all of it
// replaced, pasted into. Each edit overwrites the text the form lets go of, inside the block
// that held it and nowhere else; leaving the screen overwrites the last one.
TEST_F(VaultViewTest, EditingASecretFieldOverwritesOnlyWhatItsFormLetsGo)
{
    using Store = std::function<std::unique_ptr<VaultStore>()>;
    using Open = std::function<QWidget*(VaultView&)>;
    const Store fresh = [&] { return makeStore(); };
    const Store locked = [&] { return makeLockedVault(); };
    const Store unlocked = [&] { return makeVault(); };
    const Open screen = [](VaultView& view) { return view.screenWidget(); };
    // Switches the unlock form to recovery-key mode and returns the same screen widget.
    const Open recoveryMode = [](VaultView& view) {
        findNamed<QPushButton>(view.screenWidget(), "Use recovery key")->click();
        return view.screenWidget();
    };
    // Builds an opener that starts a browser action and returns the sheet the list presents.
    const auto sheet = [](std::function<void(VaultBrowser&)> start) -> Open {
        return [start](VaultView& view) -> QWidget* {
            auto* list = qobject_cast<VaultListView*>(view.screenWidget());
            start(list->browser());
            return list->presented();
        };
    };
    const Open exportSheet = sheet([](VaultBrowser& browser) { browser.startExport(); });
    // No file is written at this path; picking it is enough for the import sheet to open.
    const Open importSheet = sheet([&](VaultBrowser& browser) {
        browser.startImport();
        browser.importPicked(home.path() + QStringLiteral("/backup.rlvault"));
    });
    const struct {
        const char* form;
        Store store;
        Open open;
        const char* field;
        // Reads the form's own copy of the field's secret.
        std::function<QString(QWidget*)> held;
    } fields[] = {
        {"unlock", locked, screen, "Passphrase",
         [](QWidget* w) { return w->findChild<UnlockForm*>()->passphrase(); }},
        {"unlock by recovery key", locked, recoveryMode, "Recovery key",
         [](QWidget* w) { return w->findChild<UnlockForm*>()->recoveryKey(); }},
        {"setup", fresh, screen, "Passphrase (min 6 characters)",
         [](QWidget* w) { return w->findChild<SetupForm*>()->passphrase(); }},
        {"setup confirmation", fresh, screen, "Confirm passphrase",
         [](QWidget* w) { return w->findChild<SetupForm*>()->confirm(); }},
        {"export", unlocked, exportSheet, "Passphrase (min 6 characters)",
         [](QWidget* w) { return w->findChild<ExportForm*>()->secret(); }},
        {"export confirmation", unlocked, exportSheet, "Confirm passphrase",
         [](QWidget* w) { return w->findChild<ExportForm*>()->confirm(); }},
        {"import", unlocked, importSheet, "Passphrase",
         [](QWidget* w) { return w->findChild<ImportForm*>()->secret(); }},
    };

    // One key each: typed without its first letter, the letter put in front, more typed at
    // the end, one taken back, all of it typed over, then something pasted.
    using Key = std::function<void(QLineEdit*)>;
    std::vector<Key> keys;
    // Each character becomes its own key step, so the loop below checks the wipes after every
    // keystroke.
    const auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            keys.push_back([c = *c](QLineEdit* field) { QTest::keyClick(field, c); });
    };
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        keys.push_back([=](QLineEdit* field) { QTest::keyClick(field, key, modifiers); });
    };
    // Traced: "orrect horse", Home then "c" gives "correct horse", End then " battery" gives
    // "correct horse battery", Backspace gives "correct horse batter", Ctrl+A then "staple" gives
    // "staple", and Ctrl+V gives "staple pasted".
    type("orrect horse");
    press(Qt::Key_Home);
    type("c");
    press(Qt::Key_End);
    type(" battery");
    press(Qt::Key_Backspace);
    press(Qt::Key_A, Qt::ControlModifier);
    type("staple");
    press(Qt::Key_V, Qt::ControlModifier);
    // Set once, before any key is replayed; the steps run only inside the loop below.
    QGuiApplication::clipboard()->setText(QStringLiteral(" pasted"));
    const QString typed = QStringLiteral("staple pasted");

    for (const auto& f : fields) {
        SCOPED_TRACE(f.form);
        QFile::remove(vaultPath());
        auto view = makeView(f.store());
        QWidget* opened = f.open(*view);
        ASSERT_TRUE(opened);
        auto* field = findNamed<QLineEdit>(opened, f.field);
        ASSERT_TRUE(field);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The form's text before this key; any wipe the key causes must fall inside its block.
            QString held = f.held(opened);
            const WipeLog::Block before = WipeLog::blockOf(held);
            held = QString(); // the form's text is the form's alone again
            // Cleared after noting the block, so only this key's wipes are logged.
            WipeLog::clear();
            keys[i](field);
            // Stops at the first key that wiped memory outside the text it replaced, and names
            // that key's index (key 0 is the "o").
            ASSERT_TRUE(WipeLog::allWithin(before)) << "key " << i;
        }
        EXPECT_EQ(field->text(), typed);
        ASSERT_EQ(f.held(opened), typed);

        // The final text is noted, and leaving the screen must overwrite exactly it.
        const Storage last = storageOf(f.held(opened));
        // Hidden, not destroyed: leaving the pane alone must be enough to trigger the wipe.
        view->hide();
        EXPECT_TRUE(WipeLog::wiped(last.data, last.bytes));
    }
    // Cleared so that " pasted" does not reach later tests.
    QGuiApplication::clipboard()->clear();
}

// Whether a finger can be checked is asked of fprintd when the pane is shown, and the answer
// is kept: turning to the browser, locking and leaving the pane ask nothing more.
TEST_F(VaultViewTest, FingerprintAvailabilityIsAskedWhenThePaneIsShownAndKept)
{
    PrivateBus bus;
    // Needs a dbus-daemon to run a private bus; without one the test is skipped instead of
    // failing.
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon for a private bus";
    // The fake fprintd has its own connection to the private bus; the view's presence check uses a
    // second connection.
    FakeFprintd fprintd(bus.connect(QStringLiteral("vault-fprintd")), true,
                        {QStringLiteral("right-index-finger")}, {});
    ASSERT_TRUE(fprintd.isRegistered());
    // Counts the enrolled-finger queries recorded by the fake, so each check asks how often
    // fprintd was asked.
    const auto asked = [&] {
        return fprintd.calls().count(QStringLiteral("ListEnrolledFingers "));
    };
    std::unique_ptr<VaultStore> store = makeVault();
    // Biometrics are enabled before locking, so the unlock screen may offer the finger.
    store->enableBiometrics();
    store->lock();
    VaultView view(std::move(store),
                   std::make_shared<FprintdPresence>(bus.connect(QStringLiteral("vault-client")),
                                                     std::chrono::seconds(30)),
                   [] { return silentPlayer(); });
    const auto offersTouchId = [&] {
        QWidget* screen = view.screenWidget();
        return std::ranges::any_of(screen->findChildren<QPushButton*>(), [&](QPushButton* b) {
            return b->text() == QStringLiteral("Unlock with Touch ID") && b->isVisibleTo(screen);
        });
    };
    view.show();
    ASSERT_EQ(view.screen(), VaultScreen::unlock);
    ASSERT_TRUE(waitUntil(offersTouchId));
    // Exactly one query after the first show, even though the answer arrives asynchronously.
    EXPECT_EQ(asked(), 1);

    type(view.screenWidget(), "Passphrase", passphrase);
    findNamed<QPushButton>(view.screenWidget(), "Unlock")->click();
    ASSERT_TRUE(turnsTo(view, VaultScreen::browser));
    findNamed<QToolButton>(view.screenWidget(), "Lock Private Space")->click();
    ASSERT_TRUE(turnsTo(view, VaultScreen::unlock));
    view.hide();
    EXPECT_EQ(asked(), 1);
    // The answer kept from the first show still drives the button while the pane is hidden.
    EXPECT_TRUE(offersTouchId());

    view.show();
    // Showing the pane again asks anew, which makes the second call.
    EXPECT_TRUE(waitUntil([&] { return asked() == 2; }));
}

TEST_F(VaultViewTest, EnteringAgainMakesANewLockedStore)
{
    auto first = makeView(makeVault());
    ASSERT_EQ(first->screen(), VaultScreen::browser);
    // The first view and its unlocked store are gone. A new store over the same file starts
    // locked.
    first.reset();
    auto again = makeView(makeStore());
    EXPECT_EQ(again->screen(), VaultScreen::unlock);
    EXPECT_TRUE(again->store().isLocked());
}

namespace {

class BrowserViewTest : public VaultViewTest {
protected:
    void SetUp() override
    {
        std::unique_ptr<VaultStore> store = makeVault();
        // A draft summary that looks like markup, and an audio clip with an empty name and 3072
        // bytes of data. The Audio section shows that clip as "Voice memo" and "4 KB".
        const QString payload =
            QStringLiteral("{\"collections\":{"
                           "\"private_drafts\":[{\"id\":\"D\",\"summary\":\"Draft <b>one</b>\"}],"
                           "\"private_audio\":[{\"id\":\"M\",\"name\":\"\",\"data\":\"%1\"}]}}")
                .arg(Base64::encode(QByteArray(3072, 'x')));
        // The envelope uses the fixture's passphrase and the same 64, 1, 1 numbers as cheapKdf.
        runTask(store->importBackupAsync(
            VaultCrypto().makeBackupEnvelope(payloadBytes(payload), passphrase, false, 64, 1, 1),
            passphrase, false));
        runTask(store->addNoteAsync(QStringLiteral("<i>Private</i> note")));
        runTask(store->addContactAsync(QStringLiteral("Ada"), QStringLiteral("+44 20 7946 0001")));
        // A contact without a phone, so a row with only a name is listed too.
        runTask(store->addContactAsync(QStringLiteral("Grace"), QString()));
        runTask(store->addPromiseAsync(QStringLiteral("Send the photos")));
        // The vault is unlocked, so the view opens on the browser, whose screen widget is the
        // VaultListView.
        view = makeView(std::move(store));
        ASSERT_EQ(view->screen(), VaultScreen::browser);
        list = qobject_cast<VaultListView*>(view->screenWidget());
        ASSERT_TRUE(list);
    }

    void showSection(const QString& name) { findNamed<QPushButton>(list, name)->click(); }

    // The pane's own error line, not a sheet's.
    QLabel* paneError() const
    {
        // Only direct children are searched, so an "Error" label inside a sheet is not returned.
        // Returns nullptr when the pane has none.
        for (QLabel* label : list->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->accessibleName() == QStringLiteral("Error"))
                return label;
        return nullptr;
    }

    bool sheetCloses()
    {
        // Waits on the browser's sheet state rather than on the dialog, which closes on a later
        // turn.
        return waitUntil([&] { return list->browser().sheet() == VaultBrowser::Sheet::none; },
                         std::chrono::seconds(5));
    }

    std::unique_ptr<VaultView> view;
    VaultListView* list = nullptr;
};

} // namespace

TEST_F(BrowserViewTest, EverySectionListsItsItemsAsPlainText)
{
    // Notes is the section shown first; its markup-like text appears literally.
    EXPECT_TRUE(showsText(list, "<i>Private</i> note"));
    showSection("Contacts");
    EXPECT_TRUE(comesToShow(list, "Ada"));
    EXPECT_TRUE(showsText(list, "+44 20 7946 0001"));
    EXPECT_TRUE(showsText(list, "Grace"));
    showSection("Promises");
    EXPECT_TRUE(comesToShow(list, "Send the photos"));
    showSection("Drafts");
    EXPECT_TRUE(comesToShow(list, "Draft <b>one</b>"));
    showSection("Audio");
    EXPECT_TRUE(comesToShow(list, "Voice memo"));
    EXPECT_TRUE(showsText(list, "4 KB"));
    // No label anywhere in the pane may interpret text as markup.
    EXPECT_EQ(richLabels(list), 0);
    EXPECT_TRUE(unnamedControls(list).isEmpty()) << unnamedControls(list).join(u',').toStdString();

    findNamed<QToolButton>(list, "Play Voice memo")->click();
    // After Play the button is renamed Stop, once the list has rebuilt.
    ASSERT_TRUE(comesToName(list, "Stop Voice memo"));
    EXPECT_TRUE(findNamed<QToolButton>(list, "Stop Voice memo"));
}

TEST_F(BrowserViewTest, APromiseRowTogglesAndEmptySectionsShowTheirPlaceholder)
{
    showSection("Promises");
    ASSERT_TRUE(comesToShow(list, "Send the photos"));
    auto* row = findNamed<QAbstractButton>(list, "Send the photos");
    row->click();
    // The store's promise is marked done as soon as the row is clicked.
    EXPECT_TRUE(view->store().promises().at(0).done);
    ASSERT_TRUE(comesToName(list, "Send the photos")); // the list rebuilt
    EXPECT_TRUE(findNamed<QAbstractButton>(list, "Send the photos")->isChecked());

    // Deleted through the store; the list must follow and show its empty placeholder.
    runTask(view->store().deleteRecordAsync(QStringLiteral("private_promises"),
                                            view->store().promises().at(0).id));
    EXPECT_TRUE(comesToShow(list, "No private promises"));
    EXPECT_TRUE(findNamed<QToolButton>(list, "Add promise"));
}

TEST_F(BrowserViewTest, TheEditorsOpenAsSheetsAndSave)
{
    findNamed<QToolButton>(list, "Add note")->click();
    auto* editor = qobject_cast<NoteEditor*>(list->presented());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("New private note"));
    EXPECT_TRUE(unnamedControls(editor).isEmpty());
    auto* save = findNamed<QPushButton>(editor, "Save");
    // Save stays off until the note has text.
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClicks(editor->textEdit(), QStringLiteral("second"));
    save->click();
    EXPECT_TRUE(sheetCloses());
    // The seeded note plus the new one.
    EXPECT_EQ(view->store().notes().size(), 2u);
    ASSERT_TRUE(comesToShow(list, "second"));

    findNamed<QAbstractButton>(list, "<i>Private</i> note")->click();
    auto* edit = qobject_cast<NoteEditor*>(list->presented());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit private note"));
    // The editor receives the stored text unchanged, tags included.
    EXPECT_EQ(edit->textEdit()->toPlainText(), QStringLiteral("<i>Private</i> note"));
    findNamed<QPushButton>(edit, "Cancel")->click();
    EXPECT_TRUE(sheetCloses());
}

// Typing at once after a sheet opens lands in its first field, spaces included; Return in a
// one-line field and Ctrl+Return in the note's text save; Escape cancels.
TEST_F(BrowserViewTest, EachSheetTakesTypingAtOnceInItsFirstField)
{
    const QString typed = QStringLiteral("Gift idea for Ada");
    VaultStore& store = view->store();
    // Each case opens a sheet, names the field that must hold the focus, and gives the key that
    // should end it plus a check of the outcome.
    const struct {
        std::function<void()> open;
        QString field;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done;
    } cases[] = {
        {[&] { list->browser().addNote(); }, "Note text", Qt::Key_Return, Qt::ControlModifier,
         [&] {
             return std::ranges::any_of(store.notes(), [&](auto& n) { return n.text == typed; });
         }},
        {[&] { list->browser().addPromise(); }, "Promise", Qt::Key_Return, Qt::NoModifier,
         [&] {
             return std::ranges::any_of(store.promises(), [&](auto& p) { return p.text == typed; });
         }},
        {[&] { list->browser().addContact(); }, "Name", Qt::Key_Enter, Qt::KeypadModifier,
         [&] {
             return std::ranges::any_of(store.contacts(), [&](auto& c) { return c.name == typed; });
         }},
        {[&] { list->browser().startExport(); }, "Passphrase (min 6 characters)", Qt::Key_Escape,
         Qt::NoModifier, [&] { return list->browser().sheet() == VaultBrowser::Sheet::none; }},
    };
    for (const auto& c : cases) {
        const std::string name = c.field.toStdString();
        c.open();
        QPointer<QDialog> sheet = list->presented();
        ASSERT_TRUE(sheet) << name;
        // Typing before the sheet is active would reach the window behind it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet)) << name;
        typeAtOnce(sheet, typed);
        ASSERT_TRUE(sheet && sheet->isVisible()) << name; // a Space did not press Cancel
        // The text must have gone to the named first field, not merely somewhere in the sheet.
        QWidget* field = QApplication::focusWidget();
        ASSERT_EQ(field, findNamed<QWidget>(sheet, c.field)) << name;
        if (auto* line = qobject_cast<QLineEdit*>(field))
            EXPECT_EQ(line->text(), typed) << name;
        else
            EXPECT_EQ(qobject_cast<QPlainTextEdit*>(field)->toPlainText(), typed) << name;

        // Sent to the window, so the key reaches the focused field as a user's key would.
        QTest::keyClick(sheet->windowHandle(), c.key, c.modifiers);
        EXPECT_TRUE(closed(sheet)) << name;
        EXPECT_TRUE(c.done()) << name;
    }
}

TEST_F(BrowserViewTest, AFailedSaveKeepsTheSheetWithTheTextAndTheStoresError)
{
    // From here every vault write fails until unblockWrites.
    blockWrites();
    list->browser().addPromise();
    QPointer<QDialog> sheet = list->presented();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // Noted before the error appears, so the check below can tell whether the error line changed
    // the sheet's size.
    const QSize size = sheet->size();
    auto* field = findNamed<QLineEdit>(sheet, "Promise");
    QTest::keyClicks(field, QStringLiteral("Call the bank"));
    QTest::keyClick(field, Qt::Key_Return);
    // Waits until the failed write has been attempted before the sheet is inspected.
    waitForVaultWrites();
    // Flushes deferred deletes, so a sheet that had closed would be deleted and the QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("Call the bank"));
    EXPECT_TRUE(showsText(sheet, "Could not save vault"));
    EXPECT_FALSE(paneError()->isVisible()) << "the error shows once, in the sheet";
    // Forces the layout to settle now instead of on a later turn.
    sheet->layout()->activate();
    EXPECT_EQ(sheet->size(), size); // the error line had its room

    unblockWrites(); // the vault can be written again
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(closed(sheet));
    // The seeded promise plus the one saved on the second try.
    ASSERT_EQ(view->store().promises().size(), 2u);
}

// The pane's error line comes and goes under the list: the rows stay where a quick second click
// expects them.
TEST_F(BrowserViewTest, TheErrorLineNeverMovesTheRows)
{
    showSection("Promises");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the notes' list
    const auto rowsTop = [this] {
        QCoreApplication::processEvents(); // lays the pane out
        // The SectionList's origin mapped into the pane's coordinates; its y is what must stay
        // put.
        return list->findChild<SectionList*>()->mapTo(list, QPoint()).y();
    };
    const int top = rowsTop();
    blockWrites();
    // This toggle's write fails, so the pane's error line appears.
    list->browser().togglePromise(view->store().promises().at(0).id);
    waitForVaultWrites();
    ASSERT_TRUE(paneError()->isVisible());
    EXPECT_EQ(paneError()->accessibleDescription(), QStringLiteral("Could not save vault"));
    EXPECT_EQ(rowsTop(), top);
    unblockWrites();
    // This write succeeds and the error line goes away again.
    list->browser().togglePromise(view->store().promises().at(0).id);
    waitForVaultWrites();
    EXPECT_FALSE(paneError()->isVisible());
    EXPECT_EQ(rowsTop(), top);
}

TEST_F(BrowserViewTest, TheBackupSheetsNameTheirControls)
{
    list->browser().startExport();
    auto* exportView = qobject_cast<ExportView*>(list->presented());
    ASSERT_TRUE(exportView);
    EXPECT_TRUE(unnamedControls(exportView).isEmpty());
    auto* exportButton = findNamed<QPushButton>(exportView, "Export");
    // "secret" has six characters, the minimum the field names, so Export turns on.
    type(exportView, "Passphrase (min 6 characters)", QStringLiteral("secret"));
    type(exportView, "Confirm passphrase", QStringLiteral("secret"));
    EXPECT_TRUE(exportButton->isEnabled());
    findNamed<QPushButton>(exportView, "Cancel")->click();
    ASSERT_TRUE(sheetCloses());

    list->browser().startImport();
    list->browser().importPicked(home.path() + QStringLiteral("/a-long-backup-name.rlvault"));
    auto* importView = qobject_cast<ImportView*>(list->presented());
    ASSERT_TRUE(importView);
    EXPECT_TRUE(unnamedControls(importView).isEmpty());
    // The sheet shows the picked file's base name, not its full path.
    EXPECT_TRUE(findNamed<QLabel>(importView, "a-long-backup-name.rlvault"));
    type(importView, "Passphrase", QStringLiteral(" "));
    findNamed<QPushButton>(importView, "Import")->click();
    EXPECT_TRUE(waitUntil([&] {
        return showsText(importView, "Could not open backup — wrong passphrase or corrupted file.");
    }));
    // Switching to the recovery key keeps the typed " " and clears the previous error.
    findNamed<QPushButton>(importView, "Use recovery key")->click();
    EXPECT_EQ(findNamed<QLineEdit>(importView, "Recovery key")->text(), QStringLiteral(" "));
    EXPECT_FALSE(
        showsText(importView, "Could not open backup — wrong passphrase or corrupted file."));
}

// Screen readers get the texts, not only the labels' names.
TEST_F(BrowserViewTest, TheNoticeTheStoresWarningAndItsErrorShowAndReadTheirTexts)
{
    // {3, 2} is worded as 3 records from 2 collections.
    list->browser().showImportNotice({3, 2});
    auto* notice = findNamed<QLabel>(list, "Notice");
    EXPECT_EQ(notice->text(), QStringLiteral("Imported 3 records from 2 collections."));
    EXPECT_EQ(notice->accessibleDescription(), notice->text());

    showSection("Promises");
    {
        // Only folder syncs fail while this object lives: the write succeeds, and the warning
        // appears instead of an error.
        const FailingSync folderUnconfirmed(FailingSync::Failing::foldersOnly);
        ASSERT_TRUE(comesToShow(list, "Send the photos"));
        findNamed<QAbstractButton>(list, "Send the photos")->click();
        EXPECT_TRUE(comesToShow(
            list, "Saved, but the disk did not confirm it: a power cut could undo this change."));
    }
    auto* warning = findNamed<QLabel>(list, "Warning");
    EXPECT_EQ(warning->accessibleDescription(), warning->text());
    EXPECT_FALSE(showsText(list, "Could not save vault"));

    // Now every write fails, so the same click produces the error line.
    blockWrites();
    ASSERT_TRUE(comesToShow(list, "Send the photos"));
    findNamed<QAbstractButton>(list, "Send the photos")->click();
    EXPECT_TRUE(comesToShow(list, "Could not save vault"));
    EXPECT_EQ(findNamed<QLabel>(list, "Error")->accessibleDescription(),
              QStringLiteral("Could not save vault"));
}

// The export sheet goes once the backup is in place; when the disk did not confirm it, the
// browser's notice says so, to screen readers too.
TEST_F(BrowserViewTest, AnExportTheDiskDidNotConfirmLeavesItsWarningAsTheNotice)
{
    // Folder syncs fail for the whole test, so the export succeeds with a warning.
    const FailingSync folderUnconfirmed(FailingSync::Failing::foldersOnly);
    list->browser().startExport();
    QPointer<QDialog> sheet = list->presented();
    ASSERT_TRUE(sheet);
    type(sheet, "Passphrase (min 6 characters)", QStringLiteral("secret"));
    type(sheet, "Confirm passphrase", QStringLiteral("secret"));
    findNamed<QPushButton>(sheet, "Export")->click();
    QFileDialog* saveDialog = nullptr;
    // The assignment inside the condition keeps the dialog once it appears.
    ASSERT_TRUE(waitUntil([&] { return (saveDialog = sheet->findChild<QFileDialog*>()); },
                          std::chrono::seconds(5)));
    // Saved as proposed; accept is public on QDialog, and the file dialog's own runs.
    static_cast<QDialog*>(saveDialog)->accept();
    ASSERT_TRUE(sheetCloses());

    const QString warning = QStringLiteral(
        "Saved, but the disk did not confirm it: a power cut could undo this change.");
    auto* notice = findNamed<QLabel>(list, "Notice");
    EXPECT_TRUE(waitUntil([&] { return notice->isVisibleTo(list) && notice->text() == warning; },
                          std::chrono::seconds(5)));
    EXPECT_EQ(notice->accessibleDescription(), warning);
    // Accepted as proposed, the backup lands in home under the default file name.
    EXPECT_TRUE(QFile::exists(home.path() + u'/' + BackupFileDialogs::defaultFileName));
}

// A backup brings records and clips under any name, and a backup file may have any name:
// each shows, reads and tips as written, and nothing in it is loaded.
TEST_F(VaultViewTest, OutsideTextShowsAsWrittenInRowsTooltipsAndTheImportSheet)
{
    // Each input gets a fresh vault and is used as a draft, a clip name, a note, a contact name
    // and phone, and a promise.
    for (const QString& input : textsLikeMarkup) {
        SCOPED_TRACE(input.toStdString());
        QFile::remove(vaultPath()); // a new vault for each text
        std::unique_ptr<VaultStore> store = makeVault();
        const QJsonObject collections{
            {"private_drafts", QJsonArray{QJsonObject{{"id", "D"}, {"summary", input}}}},
            {"private_audio",
             QJsonArray{QJsonObject{
                 {"id", "M"}, {"name", input}, {"data", Base64::encode(QByteArray(64, 'x'))}}}}};
        const QString payload =
            QString::fromUtf8(QJsonDocument(QJsonObject{{"collections", collections}})
                                  .toJson(QJsonDocument::Compact));
        runTask(store->importBackupAsync(
            VaultCrypto().makeBackupEnvelope(payloadBytes(payload), passphrase, false, 64, 1, 1),
            passphrase, false));
        runTask(store->addNoteAsync(input));
        runTask(store->addContactAsync(input, input));
        runTask(store->addPromiseAsync(input));
        auto view = makeView(std::move(store));
        auto* list = qobject_cast<VaultListView*>(view->screenWidget());
        ASSERT_TRUE(list);

        // Each section must show the text as a label and read it as a name, with nothing loaded.
        for (const char* section : {"Notes", "Contacts", "Promises", "Drafts", "Audio"}) {
            findNamed<QPushButton>(list, section)->click();
            EXPECT_TRUE(comesToName(list, input)) << section;
            EXPECT_TRUE(shownLabels(list).contains(input)) << section;
            EXPECT_TRUE(accessibleNames(list).contains(input)) << section;
            EXPECT_EQ(loadedBy(list), QStringList()) << section;
        }
        // The clip's play button, before and while it plays.
        for (const QString& verb : {QStringLiteral("Play "), QStringLiteral("Stop ")}) {
            auto* button = findNamed<QToolButton>(list, verb + input);
            ASSERT_TRUE(button);
            EXPECT_TRUE(accessibleNames(list).contains(verb + input));
            const Shown tip = shown(button->toolTip());
            EXPECT_EQ(tip.text, verb + input);
            EXPECT_EQ(tip.loaded, QStringList());
            button->click();
            // After each click the verb flips, so Play leads to Stop and Stop back to Play.
            EXPECT_TRUE(
                comesToName(list, (verb == QStringLiteral("Play ") ? QStringLiteral("Stop ")
                                                                   : QStringLiteral("Play ")) +
                                      input));
        }

        const QString name = QString(input).remove(u'/'); // a file's name holds no slash
        list->browser().startImport();
        list->browser().importPicked(home.path() + u'/' + name);
        auto* importView = qobject_cast<ImportView*>(list->presented());
        ASSERT_TRUE(importView);
        auto* fileName = findNamed<QLabel>(importView, name);
        ASSERT_TRUE(fileName);
        // The label's shown text and its tooltip both read as the file name, unchanged.
        EXPECT_EQ(shown(fileName).text, name);
        EXPECT_EQ(shown(fileName->toolTip()).text, name);
        EXPECT_EQ(loadedBy(importView), QStringList());
        // Rejected so that the next input starts without a sheet.
        importView->reject();
        EXPECT_TRUE(waitUntil([&] { return list->browser().sheet() == VaultBrowser::Sheet::none; },
                              std::chrono::seconds(5)));
    }
}
