/*
 * Checks that the main window locks its Private Space vault both when the window closes and when
 * the account signs out. Locking clears the recovery key, the clipboard copy and the notes. The
 * fixture builds a signed-in MainWindowView whose pane factory makes a VaultView only for the
 * Private Space item. It keeps that view in a QPointer and selects the item in the constructor, so
 * the test body can expect vault to be set.
 */
#include "account/AuthClient.h"
#include "records/CloudStore.h"
#include "support/RunTask.h"
#include "support/WidgetLookup.h"
#include "ui/common/WindowModel.h"
#include "ui/window/MainWindowModel.h"
#include "ui/window/MainWindowView.h"
#include "vault_ui/VaultUiFixture.h"
#include "vault_ui/VaultView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>

using namespace ringlore;
using namespace ringlore::test;
using namespace ringlore::vaultui;

namespace {

// The main window, signed in, whose Private Space pane is a vault in the scratch home.
class PrivateSpaceWindowTest : public VaultUiTest {
protected:
    PrivateSpaceWindowTest()
        : window(windowModel(harness), std::make_shared<SystemSignInProviders>(),
                 [this](SidebarItem item, MainWindowModel&, DetailStack&) { return pane(item); })
    {
        window.resize(1040, 700);
        window.show();
        // The test body asserts that vault is already set, so the selection is made here, before
        // it runs.
        window.model().setSelection(SidebarItem::privateSpace);
    }
    ~PrivateSpaceWindowTest() override
    {
        // Waits for the store to stop loading, so no load is left running while the fixture is
        // torn down.
        waitUntil([this] { return !window.model().store().loading(); });
    }

    QWidget* pane(SidebarItem item)
    {
        // Other sidebar items get no pane from this factory.
        if (item != SidebarItem::privateSpace)
            return nullptr;
        // Each call makes a fresh store. Because vault is a QPointer, it reads null if the view is
        // destroyed.
        vault = new VaultView(makeStore(), presence, [] { return silentPlayer(); });
        return vault;
    }

    bool vaultShows(VaultScreen screen) const
    {
        // Polls for up to five seconds, because the screen changes only after asynchronous store
        // work.
        return waitUntil([&] { return vault->screen() == screen; }, std::chrono::seconds(5));
    }

    // Members are initialised in declaration order, so the harness exists before window is built
    // from windowModel(harness).
    SyncEngineHarness harness{SyncEngineHarness::Start::signedIn};
    QPointer<VaultView> vault;
    MainWindowView window;
};

} // namespace

TEST_F(PrivateSpaceWindowTest, ClosingTheWindowAndSigningOutLockThePrivateSpace)
{
    ASSERT_TRUE(vault);
    VaultStore& store = vault->store();
    QClipboard& clipboard = *QGuiApplication::clipboard();

    // A new vault, its recovery key on screen and copied; the window closes to the tray.
    runTask(store.setupAsync(passphrase, passphrase));
    ASSERT_TRUE(vaultShows(VaultScreen::recoveryKey));
    findNamed<QPushButton>(vault->screenWidget(), "Copy")->click();
    // The Copy button put exactly the recovery key on the clipboard.
    ASSERT_EQ(clipboard.text(), store.lastRecoveryKey());
    // Closing alone must lock the store, forget the key and empty the clipboard.
    window.close();
    EXPECT_TRUE(store.isLocked());
    EXPECT_FALSE(store.lastRecoveryKey());
    EXPECT_TRUE(clipboard.text().isEmpty());
    // Shown again, the pane asks for the passphrase, not the key it showed before.
    window.show();
    EXPECT_EQ(vault->screen(), VaultScreen::unlock);

    // Unlocked with a note, then signed out from elsewhere (the tray, the settings window).
    runTask(store.unlockAsync(passphrase));
    ASSERT_TRUE(runTask(store.addNoteAsync(QStringLiteral("private"))));
    ASSERT_TRUE(vaultShows(VaultScreen::browser));
    // Signs out through the engine's auth object, not through the window. The window must still
    // switch to sign-in, and the store must lock and drop its notes.
    harness.engine->auth().signOut();
    ASSERT_TRUE(window.showsSignIn());
    EXPECT_TRUE(store.isLocked());
    EXPECT_TRUE(store.notes().empty());
    EXPECT_EQ(vault->screen(), VaultScreen::unlock);
}
