#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace ringlore {

// The secret store could not be reached or refused the operation: no keyring service,
// a locked or missing collection, a D-Bus failure. The message never carries the secret.
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Generic secrets kept by the desktop's secret service, each under a service and an
// account name. Calls are synchronous. There is no fallback to a plain file: when the
// service is missing every call fails with SecretStoreError, and callers decide whether
// that is an error (the vault) or "nothing stored" (the account tokens).
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Stores the secret, replacing any secret under the same service and account. The tag is
    // a short text kept with it that is not secret (which vault a key belongs to, say) and
    // can be read without the secret. Throws SecretStoreError when it could not be stored.
    virtual void store(const QString& service, const QString& account, const QByteArray& secret,
                       const QString& tag = {}) = 0;

    // The secret under service and account; std::nullopt when none is stored.
    // Throws SecretStoreError when the store cannot be read.
    virtual std::optional<QByteArray> load(const QString& service, const QString& account) = 0;

    // The tag stored with the secret under service and account, read without the secret
    // (empty when it was stored without one); std::nullopt when none is stored. Throws
    // SecretStoreError when the store cannot be read.
    virtual std::optional<QString> tag(const QString& service, const QString& account) = 0;

    // Deletes the secret under service and account; deleting nothing is not an error.
    // Throws SecretStoreError when the store cannot be reached.
    virtual void remove(const QString& service, const QString& account) = 0;
};

} // namespace ringlore
