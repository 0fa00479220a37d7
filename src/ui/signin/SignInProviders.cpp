/*
 * Adapts the Apple and Google sign-in helpers to the SignInProviders interface. Each method turns
 * a helper's result into a credential, turns a Cancelled failure into std::nullopt, and lets any
 * other failure propagate. The default constructor wires in UnentitledAppleAuthorizer,
 * QDesktopServices::openUrl as the browser opener, and the client from
 * GoogleOAuthClient::fromBuild().
 */
#include "ui/signin/SignInProviders.h"

#include <QDesktopServices>

namespace ringlore {

SystemSignInProviders::SystemSignInProviders()
    : SystemSignInProviders(std::make_unique<UnentitledAppleAuthorizer>(),
                            &QDesktopServices::openUrl, GoogleOAuthClient::fromBuild())
{
}

// m_apple is bound to *m_appleAuthorizer and m_google to m_network. This works because the header
// declares the authorizer before m_apple and m_network before m_google, so each is constructed
// first.
SystemSignInProviders::SystemSignInProviders(std::unique_ptr<AppleAuthorizer> appleAuthorizer,
                                             GoogleSignIn::BrowserOpener openBrowser,
                                             GoogleOAuthClient googleClient,
                                             std::chrono::milliseconds googleTimeout)
    : m_appleAuthorizer(std::move(appleAuthorizer)), m_apple(*m_appleAuthorizer),
      m_google(m_network, std::move(openBrowser), std::move(googleClient), googleTimeout)
{
}

QCoro::Task<std::optional<AppleCredential>> SystemSignInProviders::appleIdentityToken()
{
    try {
        const AppleSignIn::Identity identity = co_await m_apple.identityToken();
        co_return AppleCredential{identity.token, identity.email, identity.nonce};
    } catch (const AppleSignIn::Failure& failure) {
        // Only Cancelled is swallowed; the bare throw rethrows the same failure object to the
        // awaiting flow.
        if (failure.kind() != AppleSignIn::Failure::Kind::Cancelled)
            throw;
    }
    // Reached only after a swallowed cancel.
    co_return std::nullopt;
}

QCoro::Task<std::optional<GoogleCredential>> SystemSignInProviders::googleIdToken()
{
    try {
        const GoogleSignIn::Result result = co_await m_google.idToken();
        co_return GoogleCredential{result.idToken, result.email};
    } catch (const GoogleSignIn::Failure& failure) {
        if (failure.kind() != GoogleSignIn::Failure::Kind::Cancelled)
            throw;
    }
    co_return std::nullopt;
}

} // namespace ringlore
