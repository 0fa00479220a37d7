#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace ringlore {

// What the system's Sign in with Apple sheet is asked for.
struct AppleIdRequest {
    QStringList scopes; // "email", then "fullName"
    QString nonce;      // the hashed nonce; the raw one never leaves the app before sign-in
};

// How the sheet ended: with an error, or with a credential.
struct AppleAuthorization {
    struct Error {
        int code = 0;
        QString description;
    };
    struct Credential {
        bool isAppleId = false; // other kinds of credential carry nothing we can use
        std::optional<QByteArray> identityToken;
        std::optional<QString> email;
    };

    std::optional<Error> error;
    Credential credential; // read only when there is no error
};

// The system side of Sign in with Apple: the app's entitlement and the sheet.
class AppleAuthorizer {
public:
    virtual ~AppleAuthorizer() = default;
    virtual bool hasEntitlement() const = 0;
    virtual QCoro::Task<AppleAuthorization> authorize(AppleIdRequest request) = 0;
};

// This system grants no Sign in with Apple entitlement, so there is no sheet to show.
class UnentitledAppleAuthorizer : public AppleAuthorizer {
public:
    bool hasEntitlement() const override { return false; }
    QCoro::Task<AppleAuthorization> authorize(AppleIdRequest request) override;
};

// Obtains an Apple identity token bound to a fresh nonce: the sheet's request carries the
// nonce's SHA-256, and the raw nonce goes with the token to the identity service.
class AppleSignIn {
public:
    class Failure : public std::runtime_error {
    public:
        enum class Kind { Failed, Cancelled, NoIdentityToken };

        static Failure failed(const QString& description);
        static Failure cancelled();
        static Failure noIdentityToken();

        Kind kind() const { return m_kind; }
        QString description() const { return m_description; } // empty but for Failed

    private:
        Failure(Kind kind, QString description);

        Kind m_kind;
        QString m_description;
    };

    struct Identity {
        QString token;
        std::optional<QString> email;
        QString nonce; // raw
    };

    // The sheet's code for the user closing it.
    static constexpr int cancelledCode = 1001;
    static constexpr int nonceLength = 32;

    explicit AppleSignIn(AppleAuthorizer& authorizer) : m_authorizer(authorizer) {}

    bool isAvailable() const { return m_authorizer.hasEntitlement(); }
    // Throws Failure.
    QCoro::Task<Identity> identityToken();

    // length characters of the nonce alphabet, from the secure random generator.
    static QString randomNonce(int length);
    // 64 lower-case hexadecimal digits of the SHA-256 of the text's UTF-8 bytes.
    static QString sha256(const QString& text);

private:
    AppleAuthorizer& m_authorizer;
};

} // namespace ringlore
