#pragma once

#include <QString>
#include <stdexcept>

namespace ringlore {

// Failures of the account client. The views word each case themselves; the message is
// the transport's description (Network) or the service's message (Server), never a
// token, password or key.
class AuthError : public std::runtime_error {
public:
    enum class Kind { Network, Server, InvalidCredentials };

    static AuthError network(const QString& message);
    static AuthError server(const QString& message);
    static AuthError invalidCredentials();

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; } // empty for InvalidCredentials

    bool operator==(const AuthError& other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message;
    }

private:
    AuthError(Kind kind, QString message);

    Kind m_kind;
    QString m_message;
};

} // namespace ringlore
