#pragma once

#include "ui/signin/SignInProviders.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {

class SyncEngine;

enum class SignInMethod { email, apple, google };

// The two screens word some failures differently.
enum class SignInWording { signInView, settingsWindow };

// The red message for the error that ended a flow.
QString signInFailureMessage(SignInWording wording, SignInMethod method,
                             const std::exception_ptr& error);

// State and flows of a sign-in form: e-mail and password, Apple and Google. A flow sets busy
// and clears the message, signs in, clears the message again, awaits one sync cycle and the
// optional onSignedIn action, then clears busy; a failure only sets the message. While a
// flow runs no second one starts, and a flow that outlives its form leaves it alone.
class SignInForm : public QObject {
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<void>()>;

    // What the flows call; servicesOf() gives the engine's.
    struct Services {
        std::function<QCoro::Task<void>(QString email, QString password)> signIn;
        std::function<QCoro::Task<void>(AppleCredential)> signInWithApple;
        std::function<QCoro::Task<void>(GoogleCredential)> signInWithGoogle;
        Action syncNow;
        std::shared_ptr<SignInProviders> providers;
    };
    static Services servicesOf(SyncEngine& engine, std::shared_ptr<SignInProviders> providers);

    SignInForm(Services services, SignInWording wording, Action onSignedIn = {},
               QObject* parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString& email);
    QString password() const { return m_password; }
    void setPassword(const QString& password);
    bool busy() const { return m_busy; }
    std::optional<QString> message() const { return m_message; }

    bool appleAvailable() const;
    // True while a Google sign-in waits for the browser; cancelGoogleSignIn() ends it as the
    // user's cancel.
    bool waitingForBrowser() const { return m_waitingForBrowser; }
    void cancelGoogleSignIn();
    // The e-mail button's rule: not busy and both fields non-empty, as typed.
    bool canSignInWithEmail() const;

    QCoro::Task<void> signInWithEmail();
    QCoro::Task<void> signInWithApple();
    QCoro::Task<void> signInWithGoogle();

signals:
    void changed(); // email, password, busy, message or waitingForBrowser was assigned

private:
    template <typename Credential>
    QCoro::Task<void>
    signInWithProvider(SignInMethod method,
                       std::function<QCoro::Task<std::optional<Credential>>()> obtain,
                       std::function<QCoro::Task<void>(Credential)> signIn);
    static QCoro::Task<std::optional<GoogleCredential>>
    googleInBrowser(std::shared_ptr<SignInProviders> providers, QPointer<SignInForm> form);
    static QCoro::Task<void> finishSignIn(QPointer<SignInForm> form, Action syncNow,
                                          Action onSignedIn);
    void begin();
    void fail(SignInMethod method, std::exception_ptr error);
    void setBusy(bool busy);
    void setWaitingForBrowser(bool waiting);
    void setMessage(std::optional<QString> message);

    Services m_services;
    SignInWording m_wording;
    Action m_onSignedIn;
    QString m_email;
    QString m_password;
    bool m_busy = false;
    bool m_waitingForBrowser = false;
    std::optional<QString> m_message;
};

} // namespace ringlore
