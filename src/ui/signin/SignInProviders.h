#pragma once

#include "account/AppleSignIn.h"
#include "account/GoogleSignIn.h"

#include <QNetworkAccessManager>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace ringlore {

struct AppleCredential {
    QString identityToken;
    std::optional<QString> email;
    QString nonce; // the raw nonce whose hash the identity token carries
};

struct GoogleCredential {
    QString idToken;
    std::optional<QString> email;
};

// The identity providers the sign-in screens offer besides e-mail and password.
class SignInProviders {
public:
    virtual ~SignInProviders() = default;

    virtual bool appleAvailable() const = 0;
    // std::nullopt when the user cancelled; any other failure throws.
    virtual QCoro::Task<std::optional<AppleCredential>> appleIdentityToken() = 0;
    virtual QCoro::Task<std::optional<GoogleCredential>> googleIdToken() = 0;
    // Ends a Google sign-in waiting for the browser as cancelled.
    virtual void cancelGoogle() = 0;
};

// The providers as this system offers them: Sign in with Apple only where the app is
// entitled to it, Google in the system browser.
class SystemSignInProviders : public SignInProviders {
public:
    SystemSignInProviders();
    SystemSignInProviders(std::unique_ptr<AppleAuthorizer> appleAuthorizer,
                          GoogleSignIn::BrowserOpener openBrowser, GoogleOAuthClient googleClient,
                          std::chrono::milliseconds googleTimeout = GoogleSignIn::defaultTimeout);

    bool appleAvailable() const override { return m_apple.isAvailable(); }
    QCoro::Task<std::optional<AppleCredential>> appleIdentityToken() override;
    QCoro::Task<std::optional<GoogleCredential>> googleIdToken() override;
    void cancelGoogle() override { m_google.cancel(); }

private:
    std::unique_ptr<AppleAuthorizer> m_appleAuthorizer;
    AppleSignIn m_apple;
    QNetworkAccessManager m_network;
    GoogleSignIn m_google;
};

} // namespace ringlore
