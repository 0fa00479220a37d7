/*
 * Tests SignInForm against scripted services: Fixture builds the form with lambdas that append
 * each call to Recorder::calls and then run a step that may wait on a Gate or rethrow a set
 * failure. This lets each test check the order of sign-in, sync and the after-sign-in action. It
 * also lets a test sample the form's busy flag and password from inside those calls. A Gate holds
 * a step suspended until the test emits opened, so a test can inspect the form mid-flow, start
 * rival flows, or delete the form before the step resumes. A separate table test checks
 * signInFailureMessage for each listed pairing of wording, method and error kind.
 */
#include "ui/signin/SignInForm.h"

#include "account/AuthError.h"
#include "fakes/FakeSignInProviders.h"
#include "support/RunTask.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// A hand-operated latch: step awaits opened through QCoro, so a step given a gate stays suspended
// until the test emits the signal.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// A step that waits for the gate (when given), then fails with failure (when given).
QCoro::Task<void> step(Gate* gate, std::exception_ptr failure)
{
    // A null gate skips the wait, so the step finishes without suspending and the flow runs
    // straight on.
    if (gate)
        co_await qCoro(gate, &Gate::opened);
    // Rethrowing inside the coroutine stores the exception in the returned task, so the form only
    // meets it when it awaits the step.
    if (failure)
        std::rethrow_exception(failure);
}

// Records every call the flows make, with the form's state at that moment.
struct Recorder {
    // Each service call appended as it happens, as a name and its arguments; tests compare the
    // whole list to pin both which calls ran and their order.
    QStringList calls;
    // Read by the lambdas at each call rather than captured at construction, so a test can set it
    // after the Fixture is built; the sign-in, Apple and Google steps all wait on it.
    Gate* signInGate = nullptr;
    // Rethrown by the three credential steps once their gate, if any, has opened; null means they
    // succeed.
    std::exception_ptr signInFailure;
    // Only the syncNow step waits on this gate, and that step never fails.
    Gate* syncGate = nullptr;
};

// Owns the form it builds and keeps form pointing at it so the lambdas can sample its state
// mid-flow. A test that deletes the form early must also null form, so the lambdas and the
// destructor skip it.
struct Fixture {
    Recorder r;
    // Declared after r so that r.calls exists when this initializer runs; the fake providers' own
    // calls then land in the same list, interleaved with the service calls.
    std::shared_ptr<FakeSignInProviders> providers = std::make_shared<FakeSignInProviders>(r.calls);
    SignInForm* form = nullptr;
    // These snapshots are taken inside the syncNow and onSignedIn lambdas, because a test can only
    // read them after the flow has ended.
    bool formBusyAtSync = false;
    bool formBusyAtSignedIn = false;
    QString passwordAtSignedIn;

    // withAction false leaves onSignedIn default-constructed, so the form is built without an
    // after-sign-in action.
    explicit Fixture(SignInWording wording = SignInWording::signInView, bool withAction = true)
    {
        // The services are positional: email sign-in, Apple, Google, sync, then the providers.
        // Every lambda captures this, so the Fixture must stay at its address while the form
        // lives.
        SignInForm::Services services{
            [this](QString email, QString password) {
                r.calls << "signIn:" + email + "/" + password;
                return step(r.signInGate, r.signInFailure);
            },
            [this](AppleCredential c) {
                r.calls << "signInWithApple:" + c.identityToken + "/" + c.nonce;
                return step(r.signInGate, r.signInFailure);
            },
            [this](GoogleCredential c) {
                r.calls << "signInWithGoogle:" + c.idToken + "/" + c.email.value_or("-");
                return step(r.signInGate, r.signInFailure);
            },
            [this] {
                r.calls << "syncNow";
                // form is null until the constructor ends and after a test deletes it early, so
                // the busy sample is skipped in those cases.
                if (form)
                    formBusyAtSync = form->busy();
                return step(r.syncGate, nullptr);
            },
            providers,
        };
        SignInForm::Action onSignedIn;
        if (withAction) {
            onSignedIn = [this] {
                r.calls << "onSignedIn";
                if (form) {
                    formBusyAtSignedIn = form->busy();
                    // Records the password as the action sees it; the email test expects it to be
                    // cleared already by this point.
                    passwordAtSignedIn = form->password();
                }
                return step(nullptr, nullptr);
            };
        }
        // Built last, after every lambda it receives is ready; form stays null until this
        // assignment.
        form = new SignInForm(std::move(services), wording, std::move(onSignedIn));
    }
    // Deleting a null pointer does nothing, so a test that already deleted the form and nulled
    // form ends cleanly.
    ~Fixture() { delete form; }

    void fill(const QString& email, const QString& password)
    {
        form->setEmail(email);
        form->setPassword(password);
    }
};

// Wraps an AuthError as the exception_ptr that step rethrows.
std::exception_ptr error(const AuthError& e)
{
    return std::make_exception_ptr(e);
}

} // namespace

// The same error reads differently per screen. The sign-in view gives email a generic line for
// network and server errors, while Apple and Google keep the detail. The settings window shows
// network and server detail for all three methods. Invalid credentials and errors that are not
// AuthError read the same on both screens.
TEST(SignInFailureMessage, WordsEachErrorPerScreenAndMethod)
{
    using enum SignInMethod;
    const auto network = error(AuthError::network("timed out"));
    const auto server = error(AuthError::server("QUOTA"));
    const auto invalid = error(AuthError::invalidCredentials());
    const auto other = std::make_exception_ptr(std::runtime_error("browser closed"));
    struct Case {
        SignInWording wording;
        SignInMethod method;
        std::exception_ptr error;
        const char* text;
    } cases[] = {
        {SignInWording::signInView, email, network, "Sign-in failed."},
        {SignInWording::signInView, apple, network, "Network error: timed out"},
        {SignInWording::signInView, google, network, "Network error: timed out"},
        {SignInWording::signInView, email, server, "Sign-in failed."},
        {SignInWording::signInView, apple, server, "Apple sign-in failed: QUOTA"},
        {SignInWording::signInView, google, server, "Google sign-in failed: QUOTA"},
        {SignInWording::signInView, email, invalid, "Wrong email or password."},
        {SignInWording::signInView, apple, invalid, "Apple sign-in failed."},
        {SignInWording::signInView, google, invalid, "Google sign-in failed."},
        {SignInWording::signInView, email, other, "Sign-in failed."},
        {SignInWording::signInView, apple, other, "Apple sign-in failed."},
        {SignInWording::signInView, google, other, "Google sign-in failed."},
        {SignInWording::settingsWindow, email, network, "Network error: timed out"},
        {SignInWording::settingsWindow, apple, network, "Network error: timed out"},
        {SignInWording::settingsWindow, google, network, "Network error: timed out"},
        {SignInWording::settingsWindow, email, server, "Sign-in failed: QUOTA"},
        {SignInWording::settingsWindow, apple, server, "Sign-in failed: QUOTA"},
        {SignInWording::settingsWindow, google, server, "Sign-in failed: QUOTA"},
        {SignInWording::settingsWindow, email, invalid, "Wrong email or password."},
        {SignInWording::settingsWindow, apple, invalid, "Apple sign-in failed."},
        {SignInWording::settingsWindow, google, invalid, "Google sign-in failed."},
        {SignInWording::settingsWindow, email, other, "Sign-in failed."},
        {SignInWording::settingsWindow, apple, other, "Apple sign-in failed."},
        {SignInWording::settingsWindow, google, other, "Google sign-in failed."},
    };
    for (const Case& c : cases) {
        // Streams wording and method as ints so a failing row can be identified.
        EXPECT_EQ(signInFailureMessage(c.wording, c.method, c.error), QString::fromUtf8(c.text))
            << int(c.wording) << "/" << int(c.method);
    }
}

TEST(SignInForm, EmailSignInAwaitsTheSyncThenTheActionWhileBusy)
{
    Fixture f;
    // The spaces around the address show that neither the form nor signIn trims it.
    f.fill(" a@b.org ", "pw");
    runTask(f.form->signInWithEmail());
    // Sync is awaited before the action, and a successful sign-in never skips either step.
    EXPECT_EQ(f.r.calls, QStringList({"signIn: a@b.org /pw", "syncNow", "onSignedIn"}));
    EXPECT_TRUE(f.formBusyAtSync);
    EXPECT_TRUE(f.formBusyAtSignedIn);
    // The password is already empty when the action runs, not only after the flow returns.
    EXPECT_EQ(f.passwordAtSignedIn, QString());
    EXPECT_FALSE(f.form->busy());
    // The email keeps its spaces after success, while the password is cleared.
    EXPECT_EQ(f.form->email(), " a@b.org ");
    EXPECT_EQ(f.form->message(), std::nullopt);
}

TEST(SignInForm, TheActionStartsOnlyAfterTheSyncReturned)
{
    Gate sync;
    Fixture f;
    f.r.syncGate = &sync;
    f.fill("a@b.org", "pw");
    // The task runs as soon as it is created, up to its first suspension; here it has signed in
    // and is parked inside syncNow.
    QCoro::Task<void> flow = f.form->signInWithEmail();
    // onSignedIn is absent, which proves the action waits for the sync step to return.
    EXPECT_EQ(f.r.calls, QStringList({"signIn:a@b.org/pw", "syncNow"}));
    EXPECT_TRUE(f.form->busy());
    // Opening the gate resumes the sync step; runTask then drives the flow through onSignedIn.
    emit sync.opened();
    runTask(std::move(flow));
    EXPECT_EQ(f.r.calls.last(), "onSignedIn");
    EXPECT_FALSE(f.form->busy());
}

TEST(SignInForm, AFailedSignInShowsItsMessageKeepsTheFieldsAndSyncsNothing)
{
    Fixture f;
    // Invalid credentials with the email method give the wrong-password text under either wording.
    f.r.signInFailure = error(AuthError::invalidCredentials());
    f.fill("a@b.org", "wrong");
    runTask(f.form->signInWithEmail());
    // No syncNow and no onSignedIn follow, because a failed sign-in ends the flow there.
    EXPECT_EQ(f.r.calls, QStringList({"signIn:a@b.org/wrong"}));
    EXPECT_EQ(f.form->message(), "Wrong email or password.");
    EXPECT_FALSE(f.form->busy());
    // Unlike after a success, the password survives a failure.
    EXPECT_EQ(f.form->password(), "wrong");

    // The next flow clears the old message as it starts.
    f.r.signInFailure = nullptr;
    runTask(f.form->signInWithEmail());
    EXPECT_EQ(f.form->message(), std::nullopt);
}

TEST(SignInForm, EmailSignInNeedsBothFields)
{
    // Each pair leaves one field empty. The flow must then return without calling any service or
    // setting busy, and canSignInWithEmail must already report false.
    for (auto [email, password] : {std::pair{"", "pw"}, std::pair{"a@b.org", ""}}) {
        Fixture f;
        f.fill(email, password);
        EXPECT_FALSE(f.form->canSignInWithEmail());
        runTask(f.form->signInWithEmail());
        EXPECT_TRUE(f.r.calls.isEmpty());
        EXPECT_FALSE(f.form->busy());
    }
}

TEST(SignInForm, NoSecondFlowStartsWhileOneRuns)
{
    Gate signIn;
    Fixture f;
    f.r.signInGate = &signIn;
    f.fill("a@b.org", "pw");
    // Parked on the sign-in gate, so the form stays busy for each of the later attempts.
    QCoro::Task<void> first = f.form->signInWithEmail();
    EXPECT_FALSE(f.form->canSignInWithEmail());
    runTask(f.form->signInWithEmail()); // Return pressed again
    // Provider flows are refused too: not even the fake providers' token requests reach the log.
    runTask(f.form->signInWithGoogle());
    runTask(f.form->signInWithApple());
    EXPECT_EQ(f.r.calls, QStringList({"signIn:a@b.org/pw"}));
    emit signIn.opened();
    runTask(std::move(first));
    // Once released, the first flow completes normally despite the refused attempts.
    EXPECT_EQ(f.r.calls, QStringList({"signIn:a@b.org/pw", "syncNow", "onSignedIn"}));
}

TEST(SignInForm, AFlowOutlivingItsFormStillSyncsAndLeavesTheFormAlone)
{
    Gate signIn;
    Fixture f;
    f.r.signInGate = &signIn;
    f.fill("a@b.org", "pw");
    QCoro::Task<void> flow = f.form->signInWithEmail();
    // The form is deleted while the flow is parked on the gate; the flow must still go on to sync
    // and the action.
    delete f.form;
    // Nulling form keeps the lambdas from reading a deleted form and keeps the destructor from
    // deleting it twice.
    f.form = nullptr;
    emit signIn.opened();
    runTask(std::move(flow));
    EXPECT_EQ(f.r.calls, QStringList({"signIn:a@b.org/pw", "syncNow", "onSignedIn"}));

    // The same for a failure that lands after the form is gone.
    Fixture g;
    // The same gate is reused; f's flow has already finished, so this emit resumes only g's flow.
    g.r.signInGate = &signIn;
    g.r.signInFailure = error(AuthError::network("down"));
    g.fill("a@b.org", "pw");
    QCoro::Task<void> failing = g.form->signInWithEmail();
    delete g.form;
    g.form = nullptr;
    emit signIn.opened();
    // No expectation follows; the check is that the failing flow can finish with its form gone.
    runTask(std::move(failing));
}

TEST(SignInForm, ProviderFlowsPassTheCredentialOnAndChangeNoField)
{
    Fixture f;
    f.fill("typed@x.org", "secret");
    runTask(f.form->signInWithGoogle());
    runTask(f.form->signInWithApple());
    // Each provider flow first asks the fake provider for a token and then hands the resulting
    // credential to the matching service, followed by sync and the action.
    EXPECT_EQ(f.r.calls, QStringList({"googleIdToken", "signInWithGoogle:google-token/g@x.org",
                                      "syncNow", "onSignedIn", "appleIdentityToken",
                                      "signInWithApple:apple-token/n", "syncNow", "onSignedIn"}));
    // The provider flows leave the typed email and password untouched.
    EXPECT_EQ(f.form->email(), "typed@x.org");
    EXPECT_EQ(f.form->password(), "secret");
}

TEST(SignInForm, ACancelledProviderLeavesNoMessage)
{
    Fixture f;
    // With no credential from either provider, the token is requested but no service call follows
    // and no message is set.
    f.providers->google.reset();
    f.providers->apple.reset();
    runTask(f.form->signInWithGoogle());
    runTask(f.form->signInWithApple());
    EXPECT_EQ(f.r.calls, QStringList({"googleIdToken", "appleIdentityToken"}));
    EXPECT_EQ(f.form->message(), std::nullopt);
    EXPECT_FALSE(f.form->busy());
}

TEST(SignInForm, AProviderFailureShowsTheFixedText)
{
    // Settings wording, and no after-sign-in action.
    Fixture f(SignInWording::settingsWindow, false);
    // A provider failure that is not an AuthError gets the fixed Google text, not its own words.
    f.providers->failure = std::make_exception_ptr(std::runtime_error("access_denied"));
    runTask(f.form->signInWithGoogle());
    EXPECT_EQ(f.form->message(), "Google sign-in failed.");
    f.providers->failure = nullptr;
    // Now the provider succeeds and the Apple service fails with a server AuthError, which
    // settings wording shows with its detail.
    f.r.signInFailure = error(AuthError::server("BAD"));
    runTask(f.form->signInWithApple());
    EXPECT_EQ(f.form->message(), "Sign-in failed: BAD");
    // Neither flow reached the sync step.
    EXPECT_FALSE(f.r.calls.contains("syncNow"));
}

TEST(SignInForm, OnThisSystemAppleIsNotOfferedAndABrowserThatWillNotOpenFailsGoogle)
{
    // Real system providers, built from an Apple authorizer without entitlement and a URL opener
    // that always reports failure.
    const auto providers = std::make_shared<SystemSignInProviders>(
        std::make_unique<UnentitledAppleAuthorizer>(), [](const QUrl&) { return false; },
        GoogleOAuthClient::fromBuild());
    SignInForm form({{}, {}, {}, {}, providers}, SignInWording::signInView);
    // An unentitled authorizer is expected to hide the Apple option.
    EXPECT_FALSE(form.appleAvailable());
    runTask(form.signInWithGoogle());
    // A browser that will not open counts as a Google failure with the fixed text, and the form
    // leaves busy afterwards.
    EXPECT_EQ(form.message(), "Google sign-in failed.");
    EXPECT_FALSE(form.busy());
}

#include "SignInFormTest.moc"
