/*
 * Checks the Settings window's tabs: account sign-in and sign-out, the call-reading switches, the
 * access probe and recheck, and the keyboard order. Settings_ builds and shows the window over a
 * SyncEngineHarness engine, and tab() switches to a page by its title. One test also shows a
 * SettingsPane on the same engine to check that both views keep the switches in step through the
 * shared settings.
 */
#include "ui/settings/SettingsView.h"

#include "account/AuthClient.h"
#include "support/CallHistoryFixture.h"
#include "support/FocusChain.h"
#include "support/RunTask.h"
#include "support/WidgetLookup.h"
#include "ui/common/WindowModel.h"
#include "ui/settings/FullDiskAccess.h"
#include "ui/settings/SettingsPane.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Builds and shows the window over the harness's engine with the system sign-in providers.
struct Settings_ {
    explicit Settings_(SyncEngineHarness& h)
        : view(*h.engine, std::make_shared<SystemSignInProviders>())
    {
        view.show();
    }
    // Makes the named tab current and returns its page. An unknown title throws, so a renamed tab
    // fails the test at once.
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

TEST(SettingsView, SignOutForgetsTheSessionAndTheCycleShowsSignedOut)
{
    SyncEngineHarness h(SyncEngineHarness::Start::signedIn);
    writeCallHistory(h.home.callHistoryPath(), {});
    // A finished sync leaves the status idle, so the later change to signed out can be seen.
    runTask(h.engine->syncNow());
    ASSERT_EQ(h.engine->status(), SyncStatus::idle());
    Settings_ s(h);
    QWidget* account = s.tab("Account");
    EXPECT_TRUE(showsText(account, SyncEngineHarness::email));

    // Signing out clears the tokens, the keyring entry and the stored account email.
    findNamed<QPushButton>(account, "Sign Out")->click();
    EXPECT_FALSE(h.engine->auth().tokens().has_value());
    EXPECT_FALSE(h.secrets->peek(AuthClient::keyringService, AuthClient::keyringAccount));
    EXPECT_FALSE(h.settings->contains(AuthClient::accountEmailKey));
    // The status reaches signed out only after a cycle runs, so the check polls.
    ASSERT_TRUE(waitUntil([&] { return h.engine->status() == SyncStatus::signedOut(); }));
    // findNamed throws when nothing matches, so this passes only once a Sign In button is shown.
    EXPECT_NO_THROW(findNamed<QPushButton>(account, "Sign In"));
}

TEST(SettingsView, ShowingItFillsTheEmailUnfilteredAndProbesAccess)
{
    SyncEngineHarness h;
    // The stored email is shown in the field as it is, even when it is not an address.
    h.settings->setValue(AuthClient::accountEmailKey, QStringLiteral("Apple ID"));
    // Counts access probes. The first one is started by showing the window.
    QSignalSpy probed(h.engine.get(), &SyncEngine::accessOKChanged);
    Settings_ s(h);
    EXPECT_EQ(findNamed<QLineEdit>(s.tab("Account"), "Email")->text(), "Apple ID");

    // The probe that showing started is done before the database appears under it.
    ASSERT_TRUE(probed.count() > 0 || probed.wait());
    QWidget* access = s.tab("Access");
    EXPECT_TRUE(showsText(access, "Not readable"));
    writeCallHistory(h.home.callHistoryPath(), {});
    // The database now exists, so Re-check turns the row to "Readable" and the caption to the
    // readable text.
    findNamed<QPushButton>(access, "Re-check")->click();
    EXPECT_TRUE(waitUntil([&] { return showsText(access, "Readable"); }));
    EXPECT_TRUE(showsText(access, FullDiskAccess::accessCaption(true)));
}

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
    // The switch starts on, and clicking it writes false to the settings.
    QCheckBox* outgoing = findNamed<QCheckBox>(reading, "Read outgoing calls");
    EXPECT_TRUE(outgoing->isChecked());
    outgoing->click();
    EXPECT_EQ(h.settings->boolValue("readOutgoing"), false);
    EXPECT_TRUE(findNamed<QCheckBox>(reading, "Read incoming calls")->isChecked());
}

// The Settings window and the window's Settings pane show the same switches at all times,
// whichever of them changes one.
TEST(SettingsView, TheSwitchesStayInStepWithTheSettingsPane)
{
    SyncEngineHarness h;
    Settings_ s(h);
    QWidget* reading = s.tab("Call Reading");
    // A pane on the same engine. Its sync callback does nothing here.
    SettingsPane pane(*h.engine, [] {});
    pane.show();
    QCheckBox* windowIncoming = findNamed<QCheckBox>(reading, "Read incoming calls");
    QCheckBox* windowOutgoing = findNamed<QCheckBox>(reading, "Read outgoing calls");
    QCheckBox* paneIncoming = findNamed<QCheckBox>(&pane, "Read incoming calls");
    QCheckBox* paneOutgoing = findNamed<QCheckBox>(&pane, "Read outgoing calls");

    // Each click on either side shows on the other. The three clicks leave incoming on and
    // outgoing off, and the settings agree.
    windowIncoming->click();
    EXPECT_FALSE(paneIncoming->isChecked());
    EXPECT_TRUE(paneOutgoing->isChecked());
    paneOutgoing->click();
    EXPECT_FALSE(windowOutgoing->isChecked());
    EXPECT_FALSE(windowIncoming->isChecked());
    paneIncoming->click();
    EXPECT_TRUE(windowIncoming->isChecked());
    EXPECT_EQ(h.settings->boolValue("readIncoming"), true);
    EXPECT_EQ(h.settings->boolValue("readOutgoing"), false);
}

TEST(SettingsView, TabFollowsReadingOrderInEveryTab)
{
    SyncEngineHarness h;
    Settings_ s(h);
    // The window must be active for the focus chain to reflect real tabbing.
    ASSERT_TRUE(activate(&s.view));
    for (const char* name : {"Account", "Call Reading", "Access"}) {
        // Switching tabs changes which widgets are in the chain. An empty break report means the
        // order follows the reading order, and at least two stops must be found.
        s.tab(QString::fromLatin1(name));
        const QList<QWidget*> chain = tabChain(&s.view);
        EXPECT_GE(chain.size(), 2) << name;
        EXPECT_EQ(readingOrderBreak(chain).toStdString(), "") << name;
    }
}
