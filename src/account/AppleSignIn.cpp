/*
 * Asks the system authorizer for an Apple credential bound to a fresh random nonce, and turns the
 * outcome into an Identity or a Failure. identityToken sends the SHA-256 hex of the nonce in the
 * request and keeps the raw nonce for the caller, who passes it to the identity service with the
 * token. On a system without the entitlement, the unentitled authorizer answers every request with
 * an error.
 */
#include "account/AppleSignIn.h"

#include "account/SignInCrypto.h"
#include "platform/Unicode.h"

namespace ringlore {

namespace {

// 64 characters (no "W"), so each pick is the top six bits of a draw.
constexpr QStringView nonceAlphabet =
    u"0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvwxyz-._";

} // namespace

AppleSignIn::Failure::Failure(Kind kind, QString description)
    : std::runtime_error("Sign in with Apple failed"), m_kind(kind),
      m_description(std::move(description))
{
}

AppleSignIn::Failure AppleSignIn::Failure::failed(const QString& description)
{
    return Failure(Kind::Failed, description);
}

AppleSignIn::Failure AppleSignIn::Failure::cancelled()
{
    return Failure(Kind::Cancelled, {});
}

AppleSignIn::Failure AppleSignIn::Failure::noIdentityToken()
{
    return Failure(Kind::NoIdentityToken, {});
}

QCoro::Task<AppleAuthorization> UnentitledAppleAuthorizer::authorize(AppleIdRequest request)
{
    Q_UNUSED(request);
    AppleAuthorization outcome;
    // Code 1000 is not cancelledCode, so identityToken reports this outcome as Failed and carries
    // this description.
    outcome.error = AppleAuthorization::Error{
        1000, QStringLiteral("Sign in with Apple is not available on this system.")};
    co_return outcome;
}

QCoro::Task<AppleSignIn::Identity> AppleSignIn::identityToken()
{
    const QString nonce = randomNonce(nonceLength);
    AppleIdRequest request{{QStringLiteral("email"), QStringLiteral("fullName")}, sha256(nonce)};
    const AppleAuthorization outcome = co_await m_authorizer.authorize(std::move(request));

    if (outcome.error) {
        // Only code 1001 counts as the user closing the sheet; every other error keeps the
        // system's description.
        if (outcome.error->code == cancelledCode)
            throw Failure::cancelled();
        throw Failure::failed(outcome.error->description);
    }
    const AppleAuthorization::Credential& credential = outcome.credential;
    std::optional<QString> token;
    // Unless the credential is an Apple ID carrying a token, token stays empty and the call ends
    // as NoIdentityToken.
    if (credential.isAppleId && credential.identityToken)
        token = decodeUtf8(*credential.identityToken);
    if (!token)
        throw Failure::noIdentityToken();
    co_return Identity{*token, credential.email, nonce};
}

QString AppleSignIn::randomNonce(int length)
{
    return randomText(nonceAlphabet, length);
}

QString AppleSignIn::sha256(const QString& text)
{
    return QString::fromLatin1(ringlore::sha256(text.toUtf8()).toHex());
}

} // namespace ringlore
