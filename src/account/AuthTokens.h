#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace ringlore {

// One signed-in session.
struct AuthTokens {
    QString idToken;      // the bearer token of every cloud request
    QString refreshToken; // buys a new ID token; fixed for the life of the session
    QString localId;      // the account's user id
    QDateTime expiresAt;  // from this instant on the ID token is refreshed before use

    // The token JSON kept in the secret store: the three texts and "expiresAt" as seconds
    // (with fraction) since 2001-01-01 00:00:00 UTC.
    QByteArray toJson() const;
    // std::nullopt unless all four keys are present with those types.
    static std::optional<AuthTokens> fromJson(const QByteArray& json);

    bool operator==(const AuthTokens& other) const = default;
};

} // namespace ringlore
