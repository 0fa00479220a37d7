/*
 * Checks Google sign-in from the sign-in view and from the Settings window's account tab.
 * GoogleScreens wires the system providers to the fake backend's Google endpoints and to a
 * FakeBrowser that either follows the redirect back or never returns, with a chosen timeout.
 * SignInScreen adds a SignInView whose after-sign-in callback counts its calls. The tests press
 * the Google button, wait until the form is no longer busy, and read the form message, the tokens,
 * the stored email and what the browser saw.
 */
#include "account/AuthClient.h"
#include "fakes/FakeBrowser.h"
#include "support/RunTask.h"
#include "support/WidgetLookup.h"
#include "ui/common/WindowModel.h"
#include "ui/settings/SettingsView.h"
#include "ui/signin/SignInView.h"

#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;
using namespace std::chrono_literals;

namespace {

// A coroutine that finishes at once. The view's after-sign-in callback must return a task, and
// this one gives it nothing to wait on.
QCoro::Task<void> done()
{
    co_return;
}

// The sign-in screens with the system's providers, Google's endpoints on the fake backend
// and a browser that follows its redirects back (or, told not to, never comes back).
struct GoogleScreens {
    // The arguments decide whether the browser comes back, how long the flow waits for the
    // redirect, and the token endpoint's path. A wrong path yields a token answer without an
    // id_token.
    explicit GoogleScreens(bool browserReturns = true, std::chrono::milliseconds timeout = 10min,
                           const char* tokenPath = "/token")
        : providers(std::make_shared<SystemSignInProviders>(
              std::make_unique<UnentitledAppleAuthorizer>(), browser.opener(browserReturns),
              GoogleOAuthClient{QStringLiteral("ringlore-test.apps.googleusercontent.com"),
                                QStringLiteral("desktop-secret"),
                                h.backend.baseUrl().resolved(QUrl("/o/oauth2/v2/auth")),
                                h.backend.baseUrl().resolved(QUrl(tokenPath))},
              timeout))
    {
        // The Google user the fake backend signs in.
        h.backend.setGoogleUser(QStringLiteral("uid-g"), QStringLiteral("g@example.org"));
    }

    // From now on the identity service refuses every sign-in, with a message of its own.
    void refuseAtIdentityService() { h.backend.setApiKey(QStringLiteral("another-key")); }

    // Declared before providers, so h and browser are already built when the constructor's
    // initializer uses them.
    SyncEngineHarness h;
    FakeBrowser browser;
    std::shared_ptr<SystemSignInProviders> providers;
};

struct SignInScreen : GoogleScreens {
    using GoogleScreens::GoogleScreens;

    // Presses "Sign in with Google" and waits until the flow has ended.
    void signInWithGoogle()
    {
        findNamed<QPushButton>(&view, "Sign in with Google")->click();
        // A failed wait ends only this helper. The calling test goes on to its own checks.
        ASSERT_TRUE(waitUntil([this] { return !view.form().busy(); }));
    }
    std::optional<QString> message() { return view.form().message(); }

    int signedIn = 0;
    // Declared after signedIn, so the counter exists before the view can call back.
    SignInView view{*h.engine, providers, [this] {
                        ++signedIn;
                        return done();
                    }};
};

} // namespace

TEST(GoogleSignInView, ARoundTripSignsInSyncsAndCallsOnSignedIn)
{
    SignInScreen s;
    s.view.show();
    s.signInWithGoogle();
    EXPECT_EQ(s.signedIn, 1);
    EXPECT_EQ(s.message(), std::nullopt);
    ASSERT_TRUE(s.h.engine->auth().tokens());
    EXPECT_EQ(s.h.engine->auth().tokens()->localId, u"uid-g");
    EXPECT_EQ(s.h.settings->stringValue(AuthClient::accountEmailKey), u"g@example.org");
    EXPECT_NE(s.h.engine->status(), SyncStatus::signedOut()); // the awaited cycle ran
    // The browser's last page is the backend's success page.
    EXPECT_TRUE(s.browser.lastPage().body.contains("You can close this window"));
}

// The identity service's message for a wrong API key, which the expected messages embed.
const QString refusal = QStringLiteral("API key not valid. Please pass a valid API key.");

TEST(GoogleSignInView, EachFailureShowsItsMessageAndSignsNothingIn)
{
    const struct {
        const char* name;
        std::function<std::unique_ptr<SignInScreen>()> screen;
        QString message;
    } cases[] = {
        {"consent refused",
         [] {
             // Each case builds a fresh screen, so no refusal carries over into the next case.
             auto s = std::make_unique<SignInScreen>();
             s->h.backend.refuseGoogleConsent();
             return s;
         },
         "Google sign-in failed."},
        {"token answer without id_token",
         [] { return std::make_unique<SignInScreen>(true, 10min, "/not-the-token-endpoint"); },
         "Google sign-in failed."},
        {"token refused by the identity service",
         [] {
             auto s = std::make_unique<SignInScreen>();
             s->refuseAtIdentityService();
             return s;
         },
         "Google sign-in failed: " + refusal},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<SignInScreen> s = c.screen();
        s->view.show();
        s->signInWithGoogle();
        EXPECT_EQ(s->message(), c.message) << c.name;
        EXPECT_TRUE(showsText(&s->view, c.message)) << c.name;
        EXPECT_EQ(s->signedIn, 0) << c.name;
        EXPECT_FALSE(s->h.engine->auth().tokens()) << c.name;
    }
}

TEST(GoogleSignInView, NoRedirectInTimeEndsQuietly)
{
    // The browser never returns and the wait is 1 ms: the flow ends with no message, nothing
    // signed in, and the browser opened once.
    SignInScreen s(false, 1ms);
    s.view.show();
    s.signInWithGoogle();
    EXPECT_EQ(s.message(), std::nullopt);
    EXPECT_EQ(s.signedIn, 0);
    EXPECT_EQ(s.browser.opened.size(), 1);
}

TEST(GoogleSignInView, CancelIsOfferedOnlyWhileTheBrowserIsOutAndEndsQuietly)
{
    // The browser never returns and the wait is ten minutes, so only Cancel can end the flow.
    SignInScreen s(false);
    s.view.show();
    // Before the flow starts no Cancel button is shown, and findNamed throws.
    EXPECT_THROW(findNamed<QPushButton>(&s.view, "Cancel"), std::runtime_error);
    findNamed<QPushButton>(&s.view, "Sign in with Google")->click();
    ASSERT_TRUE(waitUntil([&] { return s.browser.opened.size() == 1; }));
    QPushButton* cancel = findNamed<QPushButton>(&s.view, "Cancel");
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_FALSE(findNamed<QPushButton>(&s.view, "Sign in with Google")->isEnabled());

    cancel->click();
    ASSERT_TRUE(waitUntil([&] { return !s.view.form().busy(); }));
    EXPECT_EQ(s.message(), std::nullopt);
    EXPECT_EQ(s.signedIn, 0);
    // Cancel hides again and the Google button comes back.
    EXPECT_FALSE(cancel->isVisibleTo(&s.view));
    EXPECT_TRUE(findNamed<QPushButton>(&s.view, "Sign in with Google")->isEnabled());
}

TEST(GoogleSignInView, TheSettingsWindowOffersCancelAndWordsARefusalItsOwnWay)
{
    GoogleScreens g(false);
    SettingsView view(*g.h.engine, g.providers);
    view.show();
    auto* tabs = view.findChild<QTabWidget*>();
    // The account page is the first tab.
    QWidget* account = tabs->widget(0);
    SignInForm& form = view.model().form();

    findNamed<QPushButton>(account, "Sign in with Google")->click();
    ASSERT_TRUE(waitUntil([&] { return g.browser.opened.size() == 1; }));
    findNamed<QPushButton>(account, "Cancel")->click();
    ASSERT_TRUE(waitUntil([&] { return !form.busy(); }));
    EXPECT_EQ(form.message(), std::nullopt);

    // The browser comes back this time, but the identity service refuses the token.
    g.refuseAtIdentityService();
    // Kept to show that the next attempt opens a different address.
    const QUrl signInPage = g.browser.opened.first();
    g.browser.opened.clear();
    findNamed<QPushButton>(account, "Sign in with Google")->click();
    ASSERT_TRUE(waitUntil([&] { return g.browser.opened.size() == 1; }));
    // The browser was built not to return by itself, so the test visits the sign-in page for it.
    g.browser.visit(g.browser.opened.first());
    ASSERT_TRUE(waitUntil([&] { return !form.busy(); }));
    // The Settings window words the refusal as "Sign-in failed:", where the sign-in view says
    // "Google sign-in failed:".
    EXPECT_EQ(form.message(), "Sign-in failed: " + refusal);
    EXPECT_NE(g.browser.opened.first(), signInPage); // a fresh state and challenge
}
