#pragma once

#include "platform/SecretStore.h"

#include <map>
#include <utility>

namespace ringlore::test {

// An in-memory secret store. While unavailable every call fails as it does without a
// keyring service.
class FakeSecretStore : public SecretStore {
public:
    void store(const QString& service, const QString& account, const QByteArray& secret,
               const QString& tag = {}) override;
    std::optional<QByteArray> load(const QString& service, const QString& account) override;
    std::optional<QString> tag(const QString& service, const QString& account) override;
    void remove(const QString& service, const QString& account) override;

    void setAvailable(bool available) { m_available = available; }
    // The stored secret, read without going through the availability check.
    std::optional<QByteArray> peek(const QString& service, const QString& account) const;

private:
    void requireAvailable() const;

    struct Item {
        QByteArray secret;
        QString tag;
    };

    std::map<std::pair<QString, QString>, Item> m_items;
    bool m_available = true;
};

} // namespace ringlore::test
