/*
 * Holds the sign-in form's fields and flags and runs the e-mail, Apple and Google sign-in flows.
 * Every flow calls begin(). It then ends in fail() with a message, in setBusy(false) when
 * cancelled, or in finishSignIn(), which starts a sync and the follow-up action. Each state change
 * emits changed, which the views repaint from. signInFailureMessage() picks the text for a failure
 * from the error kind, the method and the wording of the view.
 */
#include "ui/signin/SignInForm.h"

#include "account/AuthError.h"

#include <QPointer>

namespace ringlore {

namespace {

// The fixed text per method, used whenever the error's own message is not shown.
QString fixedFailure(SignInMethod method)
{
    switch (method) {
    case SignInMethod::email:
        return QStringLiteral("Sign-in failed.");
    case SignInMethod::apple:
        return QStringLiteral("Apple sign-in failed.");
    case SignInMethod::google:
        return QStringLiteral("Google sign-in failed.");
    }
    // Only reached for a value outside the three methods. It gives an empty text.
    return {};
}

QString authFailure(SignInWording wording, SignInMethod method, const AuthError& error)
{
    // Example: a network failure of e-mail sign-in reads "Sign-in failed." on the sign-in view. In
    // the settings window it reads "Network error: " followed by the message.
    const bool emailOnSignInView =
        wording == SignInWording::signInView && method == SignInMethod::email;
    switch (error.kind()) {
    case AuthError::Kind::InvalidCredentials:
        return method == SignInMethod::email ? QStringLiteral("Wrong email or password.")
                                             : fixedFailure(method);
    case AuthError::Kind::Network:
        return emailOnSignInView ? fixedFailure(method)
                                 : QStringLiteral("Network error: ") + error.message();
    case AuthError::Kind::Server:
        // In the settings window, server errors always show their message, whatever the method.
        if (wording == SignInWording::settingsWindow)
            return QStringLiteral("Sign-in failed: ") + error.message();
        if (method == SignInMethod::email)
            return fixedFailure(method);
        return (method == SignInMethod::apple ? QStringLiteral("Apple sign-in failed: ")
                                              : QStringLiteral("Google sign-in failed: ")) +
               error.message();
    }
    // Error kinds not listed above get the fixed text.
    return fixedFailure(method);
}

} // namespace

QString signInFailureMessage(SignInWording wording, SignInMethod method,
                             const std::exception_ptr& error)
{
    try {
        // Rethrown only to dispatch on its type. Anything other than an AuthError gets the fixed
        // text.
        std::rethrow_exception(error);
    } catch (const AuthError& authError) {
        return authFailure(wording, method, authError);
    } catch (...) {
        return fixedFailure(method);
    }
}

SignInForm::SignInForm(Services services, SignInWording wording, Action onSignedIn, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_wording(wording),
      m_onSignedIn(std::move(onSignedIn))
{
}

void SignInForm::setEmail(const QString& email)
{
    m_email = email;
    emit changed();
}

void SignInForm::setPassword(const QString& password)
{
    m_password = password;
    emit changed();
}

bool SignInForm::appleAvailable() const
{
    // Without providers there is no Apple sign-in.
    return m_services.providers && m_services.providers->appleAvailable();
}

void SignInForm::cancelGoogleSignIn()
{
    // Ignored unless the Google flow is waiting for the browser.
    if (m_waitingForBrowser)
        m_services.providers->cancelGoogle();
}

bool SignInForm::canSignInWithEmail() const
{
    return !m_busy && !m_email.isEmpty() && !m_password.isEmpty();
}

// Each flow copies what it needs before its first wait and afterwards reaches the form only
// through a guarded pointer: the form may be destroyed while the flow waits.
QCoro::Task<void> SignInForm::signInWithEmail()
{
    // The same rule the button's enabled state uses, checked again for direct calls.
    if (!canSignInWithEmail())
        co_return;
    QPointer<SignInForm> form(this);
    const Services services = m_services;
    const Action onSignedIn = m_onSignedIn;
    begin();
    try {
        // The fields are read when the call is made, before the first suspension, while the form
        // surely exists.
        co_await services.signIn(m_email, m_password);
    } catch (...) {
        if (form)
            form->fail(SignInMethod::email, std::current_exception());
        co_return;
    }
    if (form)
        form->setPassword(QString());
    co_await finishSignIn(form, services.syncNow, onSignedIn);
}

QCoro::Task<void> SignInForm::signInWithApple()
{
    const std::shared_ptr<SignInProviders> providers = m_services.providers;
    // Captures the shared providers, not the form, so the call works even if the form is gone.
    const std::function obtain = [providers] { return providers->appleIdentityToken(); };
    co_await signInWithProvider<AppleCredential>(SignInMethod::apple, obtain,
                                                 m_services.signInWithApple);
}

QCoro::Task<void> SignInForm::signInWithGoogle()
{
    const std::shared_ptr<SignInProviders> providers = m_services.providers;
    const QPointer<SignInForm> form(this);
    // Gets the form as a guarded pointer so it can show and hide the Cancel button.
    const std::function obtain = [providers, form] { return googleInBrowser(providers, form); };
    co_await signInWithProvider<GoogleCredential>(SignInMethod::google, obtain,
                                                  m_services.signInWithGoogle);
}

template <typename Credential>
QCoro::Task<void>
SignInForm::signInWithProvider(SignInMethod method,
                               std::function<QCoro::Task<std::optional<Credential>>()> obtain,
                               std::function<QCoro::Task<void>(Credential)> signIn)
{
    // Unlike e-mail sign-in, this flow needs no filled fields, only an idle form.
    if (m_busy)
        co_return;
    QPointer<SignInForm> form(this);
    const Action syncNow = m_services.syncNow;
    const Action onSignedIn = m_onSignedIn;
    begin();
    bool signedIn = false;
    try {
        const std::optional<Credential> credential = co_await obtain();
        // An empty credential means the user cancelled. signedIn then stays false.
        if (credential) {
            co_await signIn(*credential);
            signedIn = true;
        }
    } catch (...) {
        if (form)
            form->fail(method, std::current_exception());
        co_return;
    }
    if (!signedIn) { // the user cancelled: no message
        if (form)
            form->setBusy(false);
        co_return;
    }
    co_await finishSignIn(form, syncNow, onSignedIn);
}

QCoro::Task<std::optional<GoogleCredential>>
SignInForm::googleInBrowser(std::shared_ptr<SignInProviders> providers, QPointer<SignInForm> form)
{
    if (form)
        form->setWaitingForBrowser(true);
    std::optional<GoogleCredential> credential;
    std::exception_ptr failure;
    try {
        credential = co_await providers->googleIdToken();
    } catch (...) {
        // Caught so the waiting flag is cleared before the failure goes on to the caller.
        failure = std::current_exception();
    }
    if (form)
        form->setWaitingForBrowser(false);
    // The error is rethrown after the reset, so the Cancel button hides on failure too.
    if (failure)
        std::rethrow_exception(failure);
    co_return credential;
}

QCoro::Task<void> SignInForm::finishSignIn(QPointer<SignInForm> form, Action syncNow,
                                           Action onSignedIn)
{
    if (form)
        form->setMessage(std::nullopt);
    // Busy stays set until the sync and the follow-up action finish, so the buttons stay disabled
    // meanwhile.
    co_await syncNow();
    if (onSignedIn)
        co_await onSignedIn();
    if (form)
        form->setBusy(false);
}

void SignInForm::begin()
{
    m_busy = true;
    // A new attempt hides the previous failure.
    m_message.reset();
    emit changed();
}

void SignInForm::fail(SignInMethod method, std::exception_ptr error)
{
    m_message = signInFailureMessage(m_wording, method, error);
    m_busy = false;
    emit changed();
}

void SignInForm::setBusy(bool busy)
{
    m_busy = busy;
    emit changed();
}

void SignInForm::setWaitingForBrowser(bool waiting)
{
    m_waitingForBrowser = waiting;
    emit changed();
}

void SignInForm::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    emit changed();
}

} // namespace ringlore
