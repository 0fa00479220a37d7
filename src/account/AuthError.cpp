/*
 * Builds AuthError values; their what() text names the kind and, for Network and Server, includes
 * the message.
 */
#include "account/AuthError.h"

namespace ringlore {

namespace {

// The text std::runtime_error reports, such as "server error: HTTP 500" for a Server error with
// that message.
std::string describe(AuthError::Kind kind, const QString& message)
{
    switch (kind) {
    case AuthError::Kind::Network:
        return "network error: " + message.toStdString();
    case AuthError::Kind::Server:
        return "server error: " + message.toStdString();
    case AuthError::Kind::InvalidCredentials:
        return "invalid credentials";
    }
    return {};
}

} // namespace

AuthError::AuthError(Kind kind, QString message)
    : std::runtime_error(describe(kind, message)), m_kind(kind), m_message(std::move(message))
{
}

AuthError AuthError::network(const QString& message)
{
    return AuthError(Kind::Network, message);
}

AuthError AuthError::server(const QString& message)
{
    return AuthError(Kind::Server, message);
}

AuthError AuthError::invalidCredentials()
{
    return AuthError(Kind::InvalidCredentials, {});
}

} // namespace ringlore
