/*
 * Builds the Services a SignInForm calls from a SyncEngine. Each sign-in lambda forwards a
 * credential's fields to the engine's AuthClient, and syncNow forwards to the engine itself.
 */
#include "account/AuthClient.h"
#include "sync/SyncEngine.h"
#include "ui/signin/SignInForm.h"

namespace ringlore {

SignInForm::Services SignInForm::servicesOf(SyncEngine& engine,
                                            std::shared_ptr<SignInProviders> providers)
{
    // The lambdas hold this pointer and a reference to the engine, so the engine must outlive
    // every copy of these Services.
    AuthClient* auth = &engine.auth();
    return {
        [auth](QString email, QString password) {
            return auth->signIn(std::move(email), std::move(password));
        },
        [auth](AppleCredential credential) {
            return auth->signInWithApple(credential.identityToken, credential.email,
                                         credential.nonce);
        },
        [auth](GoogleCredential credential) {
            return auth->signInWithGoogle(credential.idToken, credential.email);
        },
        [&engine] { return engine.syncNow(); },
        std::move(providers),
    };
}

} // namespace ringlore
