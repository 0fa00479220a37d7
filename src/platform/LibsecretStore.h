#pragma once

#include "platform/SecretStore.h"

namespace ringlore {

// The secret store over the freedesktop Secret Service (libsecret), in the default
// collection. Each secret is one item with the attributes "service" and "account", and
// "tag" when it has one.
class LibsecretStore : public SecretStore {
public:
    void store(const QString& service, const QString& account, const QByteArray& secret,
               const QString& tag = {}) override;
    std::optional<QByteArray> load(const QString& service, const QString& account) override;
    std::optional<QString> tag(const QString& service, const QString& account) override;
    void remove(const QString& service, const QString& account) override;
};

} // namespace ringlore
