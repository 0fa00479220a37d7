#pragma once

#include <QString>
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
};

// Neither provider can run in this build: Apple is not offered and Google fails.
class UnavailableProviders : public SignInProviders {
public:
    bool appleAvailable() const override { return false; }
    QCoro::Task<std::optional<AppleCredential>> appleIdentityToken() override;
    QCoro::Task<std::optional<GoogleCredential>> googleIdToken() override;
};

} // namespace ringlore
