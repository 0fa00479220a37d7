/*
 * Keeps secrets in a map keyed by the service and account pair. Each SecretStore call first checks
 * availability and throws SecretStoreError when it is off, while peek skips the check so a test
 * can inspect what was stored.
 */
#include "fakes/FakeSecretStore.h"

namespace ringlore::test {

void FakeSecretStore::requireAvailable() const
{
    if (!m_available)
        throw SecretStoreError(QStringLiteral("The secret service is not available."));
}

void FakeSecretStore::store(const QString& service, const QString& account,
                            const QByteArray& secret, const QString& tag)
{
    requireAvailable();
    // Storing again for the same pair overwrites both the secret and the tag.
    m_items[{service, account}] = {secret, tag};
}

std::optional<QByteArray> FakeSecretStore::load(const QString& service, const QString& account)
{
    requireAvailable();
    // After the availability check, the lookup is the same as peek.
    return peek(service, account);
}

std::optional<QString> FakeSecretStore::tag(const QString& service, const QString& account)
{
    requireAvailable();
    const auto it = m_items.find({service, account});
    if (it == m_items.end())
        return std::nullopt;
    return it->second.tag;
}

void FakeSecretStore::remove(const QString& service, const QString& account)
{
    requireAvailable();
    // Erasing a pair that is not stored does nothing.
    m_items.erase({service, account});
}

std::optional<QByteArray> FakeSecretStore::peek(const QString& service,
                                                const QString& account) const
{
    const auto it = m_items.find({service, account});
    if (it == m_items.end())
        return std::nullopt;
    return it->second.secret;
}

} // namespace ringlore::test
