/*
 * Drives the settings window through its widgets against a sync-engine harness. Settings_ builds
 * and shows the view. tab() makes a tab current and returns its page, and each test then finds
 * widgets on that page by accessible name or text. The tests check what the widgets show and also
 * what changed in the harness's engine, secret store and settings. They poll with waitUntil
 * wherever the engine's status or the access probe settles later.
 */
#include "ui/settings/SettingsView.h"

#include "WidgetLookup.h"
#include "account/AuthClient.h"
#include "support/CallHistoryFixture.h"
#include "support/RunTask.h"
#include "ui/WindowModel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Owns the shown view under test; every lookup in these tests starts from one of its tab pages.
struct Settings_ {
    explicit Settings_(SyncEngineHarness& h)
        : view(*h.engine, std::make_shared<SystemSignInProviders>())
    {
        view.show();
    }
    // Matches tabs by their label text, makes the match current and returns its page. An unknown
    // label throws, which fails the test instead of returning null.
    QWidget* tab(const QString& name)
    {
        auto* tabs = view.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == name) {
                tabs->setCurrentIndex(i);
                return tabs->widget(i);
            }
        }
        throw std::runtime_error("no tab");
    }
    SettingsView view;
};

} // namespace

// Starts signed in and runs one sync so the engine is idle first. After Sign Out, the tokens, the
// keyring entry and the stored email must be gone at once. The signed-out status arrives later, so
// it is polled, and the same pane must then offer Sign In.
TEST(SettingsView, SignOutForgetsTheSessionAndTheCycleShowsSignedOut)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    // The sync reads an existing but empty call history.
    writeCallHistory(h.home.callHistoryPath(), {});
    runTask(h.engine->syncNow());
    ASSERT_EQ(h.engine->status(), SyncStatus::idle());
    Settings_ s(h);
    QWidget* account = s.tab("Account");
    EXPECT_TRUE(showsText(account, SyncEngineHarness::email));

    findNamed<QPushButton>(account, "Sign Out")->click();
    EXPECT_FALSE(h.engine->auth().tokens().has_value());
    EXPECT_FALSE(h.secrets->peek(AuthClient::keyringService, AuthClient::keyringAccount));
    EXPECT_FALSE(h.settings->contains(AuthClient::accountEmailKey));
    ASSERT_TRUE(waitUntil([&] { return h.engine->status() == SyncStatus::signedOut(); }));
    EXPECT_NO_THROW(findNamed<QPushButton>(account, "Sign In"));
}

// The Email field shows the stored setting exactly as stored. The Access tab reports no access
// until a history file exists and Re-check is clicked.
TEST(SettingsView, ShowingItFillsTheEmailUnfilteredAndProbesAccess)
{
    SyncEngineHarness h;
    h.settings->setValue(AuthClient::accountEmailKey, QStringLiteral("Apple ID"));
    Settings_ s(h);
    EXPECT_EQ(findNamed<QLineEdit>(s.tab("Account"), "Email")->text(), "Apple ID");

    QWidget* access = s.tab("Access");
    EXPECT_TRUE(showsText(access, "Not granted"));
    // The file is written only after the first probe, so the first probe fails and the re-check
    // succeeds.
    writeCallHistory(h.home.callHistoryPath(), {});
    findNamed<QPushButton>(access, "Re-check")->click();
    EXPECT_TRUE(waitUntil([&] { return showsText(access, "Granted"); }));
    EXPECT_TRUE(showsText(access, "Ringlore Mac can read new calls from your iPhone's synced "
                                  "call history."));
}

// A wrong password shows its error text on the Account tab. On the Call Reading tab, one click on
// the checked outgoing switch writes false to readOutgoing at once and leaves the incoming switch
// checked.
TEST(SettingsView, AWrongPasswordAndTheCallReadingSwitches)
{
    SyncEngineHarness h;
    Settings_ s(h);
    QWidget* account = s.tab("Account");
    QTest::keyClicks(findNamed<QLineEdit>(account, "Email"), SyncEngineHarness::email);
    QTest::keyClicks(findNamed<QLineEdit>(account, "Password"), "wrong");
    findNamed<QPushButton>(account, "Sign In")->click();
    EXPECT_TRUE(waitUntil([&] { return showsText(account, "Wrong email or password."); }));

    QWidget* reading = s.tab("Call Reading");
    QCheckBox* outgoing = findNamed<QCheckBox>(reading, "Read outgoing calls");
    EXPECT_TRUE(outgoing->isChecked());
    outgoing->click();
    EXPECT_EQ(h.settings->boolValue("readOutgoing"), false);
    EXPECT_TRUE(findNamed<QCheckBox>(reading, "Read incoming calls")->isChecked());
}
