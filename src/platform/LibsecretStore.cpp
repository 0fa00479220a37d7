/*
 * Keeps each secret as one Secret Service item through libsecret's synchronous calls, under one
 * schema whose attributes are service, account and tag. Lookup, search and clear match on service
 * and account alone, so they find an item whatever its tag, while store replaces only an item that
 * matches on every attribute. Each GLib object is held in a unique_ptr with its own deleter, and
 * each failure goes through fail, which logs and throws, so those objects are released as the
 * exception unwinds.
 */
#include "platform/LibsecretStore.h"

#include "platform/PlatformLog.h"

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
    // Built once, on the first call; the value-initialised rest of the attribute array ends the
    // list, and tag is declared even though an item may be stored without it.
    static const SecretSchema s = [] {
        SecretSchema made{};
        made.name = "com.ringlore.GenericPassword";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[2] = {"tag", SECRET_SCHEMA_ATTRIBUTE_STRING};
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
struct ListDeleter {
    // Frees the list and drops the reference to each item in it.
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
struct TableDeleter {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;
using ValuePtr = std::unique_ptr<SecretValue, ValueDeleter>;
using ListPtr = std::unique_ptr<GList, ListDeleter>;
using TablePtr = std::unique_ptr<GHashTable, TableDeleter>;

// The GLib message is copied into the text before the throw, so the text outlives the ErrorPtr
// freed during unwinding; e.g. "Could not read the secret: " followed by the service's own
// message.
[[noreturn]] void fail(const char* what, const ErrorPtr& error)
{
    QString message = QString::fromUtf8(what);
    if (error)
        message += QStringLiteral(": ") + QString::fromUtf8(error->message);
    qCWarning(lcPlatform, "Keyring: %s", qUtf8Printable(message));
    throw SecretStoreError(message);
}

} // namespace

void LibsecretStore::store(const QString& service, const QString& account, const QByteArray& secret,
                           const QString& tag)
{
    // The service replaces an item only when all attributes match: an item of this service
    // and account with another tag goes first, so that there is never more than one.
    const std::optional<QString> storedTag = this->tag(service, account);
    // Example: a secret stored with tag "a" and stored again with "b" has its old item removed
    // first; one stored without a tag (read back as empty) and stored again without one is simply
    // replaced.
    if (storedTag && *storedTag != tag)
        remove(service, account);

    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    const QByteArray t = tag.toUtf8();
    // For service "vault" and account "main" the label is "vault (main)".
    const QByteArray label = s + " (" + a + ")";
    // The table holds bare pointers and frees neither keys nor values, so s, a and t must live
    // until the store call returns.
    const TablePtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), gpointer("service"), gpointer(s.constData()));
    g_hash_table_insert(attributes.get(), gpointer("account"), gpointer(a.constData()));
    if (!tag.isEmpty())
        g_hash_table_insert(attributes.get(), gpointer("tag"), gpointer(t.constData()));
    ValuePtr value(secret_value_new(secret.constData(), secret.size(), "application/octet-stream"));
    GError* raw = nullptr;
    const gboolean ok =
        secret_password_storev_binary_sync(schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                           label.constData(), value.get(), nullptr, &raw);
    // The result and the error are both checked; either one alone makes the call fail.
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
    // No error and no value means no item matches.
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    // The bytes belong to value, which is released on return, so they are copied out here.
    return QByteArray(data, qsizetype(length));
}

std::optional<QString> LibsecretStore::tag(const QString& service, const QString& account)
{
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    GError* raw = nullptr;
    const ListPtr items(secret_password_search_sync(schema(), SECRET_SEARCH_NONE, nullptr, &raw,
                                                    "service", s.constData(), "account",
                                                    a.constData(), nullptr));
    const ErrorPtr error(raw);
    if (error)
        fail("Could not read the secret's attributes", error);
    // An empty result is a null GList: no item matches.
    if (!items)
        return std::nullopt;
    const TablePtr attributes(
        secret_retrievable_get_attributes(SECRET_RETRIEVABLE(items.get()->data)));
    const auto* tag = static_cast<const char*>(g_hash_table_lookup(attributes.get(), "tag"));
    return QString::fromUtf8(tag); // no "tag" attribute: stored without one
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
