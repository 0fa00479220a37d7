/*
 * UnavailableProviders' two sign-in calls always fail: each coroutine throws a runtime_error,
 * which reaches the caller through the returned task.
 */
#include "ui/SignInProviders.h"

#include <stdexcept>

namespace ringlore {

QCoro::Task<std::optional<AppleCredential>> UnavailableProviders::appleIdentityToken()
{
    throw std::runtime_error("Sign in with Apple is not available");
    co_return std::nullopt;
}

QCoro::Task<std::optional<GoogleCredential>> UnavailableProviders::googleIdToken()
{
    throw std::runtime_error("Google sign-in is not available");
    co_return std::nullopt;
}

} // namespace ringlore
