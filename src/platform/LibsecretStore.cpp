#include "platform/LibsecretStore.h"

// GLib headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

namespace ringlore {

namespace {

const SecretSchema* schema()
{
    static const SecretSchema s = [] {
        SecretSchema made{};
        made.name = "com.ringlore.GenericPassword";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &s;
}

struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
struct ValueDeleter {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;

[[noreturn]] void fail(const char* what, const ErrorPtr& error)
{
    QString message = QString::fromUtf8(what);
    if (error)
        message += QStringLiteral(": ") + QString::fromUtf8(error->message);
    throw SecretStoreError(message);
}

} // namespace

void LibsecretStore::store(const QString& service, const QString& account, const QByteArray& secret)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    const QByteArray label = s + " (" + a + ")";
    ValuePtr value(secret_value_new(secret.constData(), secret.size(), "application/octet-stream"));
    GError* raw = nullptr;
    const gboolean ok = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value.get(), nullptr, &raw,
        "service", s.constData(), "account", a.constData(), nullptr);
    const ErrorPtr error(raw);
    if (!ok || error)
        fail("Could not store the secret", error);
}

std::optional<QByteArray> LibsecretStore::load(const QString& service, const QString& account)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError* raw = nullptr;
    const ValuePtr value(secret_password_lookup_binary_sync(
        schema(), nullptr, &raw, "service", s.constData(), "account", a.constData(), nullptr));
    const ErrorPtr error(raw);
    if (error)
        fail("Could not read the secret", error);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    return QByteArray(data, qsizetype(length));
}

void LibsecretStore::remove(const QString& service, const QString& account)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError* raw = nullptr;
    secret_password_clear_sync(schema(), nullptr, &raw, "service", s.constData(), "account",
                               a.constData(), nullptr);
    const ErrorPtr error(raw);
    if (error)
        fail("Could not delete the secret", error);
}

} // namespace ringlore
