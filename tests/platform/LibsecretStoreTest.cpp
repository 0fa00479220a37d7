/*
 * Exercises LibsecretStore against a real Secret Service keyring when one is provided, and against
 * an unreachable session bus otherwise, so either the two keyring tests or the failure test runs
 * in a given process. Each test uses a fresh random service name, so items left by earlier runs or
 * other tests never collide, and removes what it stored. The round-trip test checks that items are
 * named by the service and account pair, that storing overwrites, and that removing a missing item
 * is silent; the tag test checks that the optional tag travels with the secret and is replaced
 * with it.
 */
#include "platform/LibsecretStore.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace ringlore;

namespace {

// The real keyring runs only inside tools/test-session, which starts an unlocked
// gnome-keyring on a private session bus and says so in RINGLORE_TEST_KEYRING.
bool keyringAvailable()
{
    // Only whether the variable is set matters, not its value.
    return qEnvironmentVariableIsSet("RINGLORE_TEST_KEYRING");
}

QString uniqueService()
{
    // The random UUID suffix gives each call its own service, so two calls name different items
    // even with the same account, which the round-trip test relies on.
    return QStringLiteral("com.ringlore.test.") +
           QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

TEST(LibsecretStoreTest, RoundTripThroughTheKeyringDaemon)
{
    if (!keyringAvailable())
        GTEST_SKIP() << "no test keyring (run through tools/test-session)";
    LibsecretStore store;
    const QString service = uniqueService();
    // The explicit length of 19 keeps the leading, embedded and trailing zero bytes that a plain
    // C-string constructor would cut at the first one, so the secret is checked as bytes rather
    // than text.
    const QByteArray binary("\x00\x01\xff{\"idToken\":\"x\"}\x00", 19);

    // A fresh service has no item yet, and load reports that as nullopt rather than as an empty
    // array.
    EXPECT_EQ(store.load(service, QStringLiteral("tokens")), std::nullopt);
    store.store(service, QStringLiteral("tokens"), binary);
    EXPECT_EQ(store.load(service, QStringLiteral("tokens")), binary);

    // A second store under the same service and account overwrites the item rather than adding
    // another.
    store.store(service, QStringLiteral("tokens"), "replaced");
    EXPECT_EQ(store.load(service, QStringLiteral("tokens")), QByteArray("replaced"));

    // Service and account both name the item.
    store.store(service, QStringLiteral("other"), "second");
    // Same account under a different service must leave the first service's item untouched.
    store.store(uniqueService(), QStringLiteral("tokens"), "third");
    EXPECT_EQ(store.load(service, QStringLiteral("tokens")), QByteArray("replaced"));
    EXPECT_EQ(store.load(service, QStringLiteral("other")), QByteArray("second"));

    // Removing one account must leave the other account of the same service in place.
    store.remove(service, QStringLiteral("tokens"));
    EXPECT_EQ(store.load(service, QStringLiteral("tokens")), std::nullopt);
    EXPECT_EQ(store.load(service, QStringLiteral("other")), QByteArray("second"));
    store.remove(service, QStringLiteral("tokens")); // nothing there: not an error
    store.remove(service, QStringLiteral("other"));
}

TEST(LibsecretStoreTest, NoSecretServiceIsAFailureNotAnEmptyStore)
{
    if (keyringAvailable())
        GTEST_SKIP() << "this process talks to the test keyring";
    // A session bus that does not exist: nothing to fall back on.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ringlore-test-bus");
    LibsecretStore store;
    // Every operation, tag included, must throw rather than behave like an empty store when no
    // Secret Service can be reached.
    EXPECT_THROW(store.load(uniqueService(), QStringLiteral("tokens")), SecretStoreError);
    EXPECT_THROW(store.store(uniqueService(), QStringLiteral("tokens"), "secret"),
                 SecretStoreError);
    EXPECT_THROW(store.remove(uniqueService(), QStringLiteral("tokens")), SecretStoreError);
    EXPECT_THROW(store.tag(uniqueService(), QStringLiteral("tokens")), SecretStoreError);
    // The secret handed to store must not appear in the error's message.
    try {
        store.store(uniqueService(), QStringLiteral("tokens"), "do-not-show-me");
    } catch (const SecretStoreError& e) {
        EXPECT_FALSE(e.message().contains(QLatin1String("do-not-show-me")));
    }
    // isNull tells an unset variable from one set to an empty value, so the environment is put
    // back exactly as it was.
    if (saved.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

TEST(LibsecretStoreTest, TagIsKeptWithTheSecretAndReplacedWithIt)
{
    if (!keyringAvailable())
        GTEST_SKIP() << "no test keyring (run through tools/test-session)";
    LibsecretStore store;
    const QString service = uniqueService();
    const QString account = QStringLiteral("master_key");

    // tag has three outcomes: nullopt when no item exists, an empty string for an item stored
    // without a tag, and the tag itself otherwise.
    EXPECT_EQ(store.tag(service, account), std::nullopt);
    store.store(service, account, "untagged");
    EXPECT_EQ(store.tag(service, account), QString());

    // Storing again replaces the one item, whatever tag either has.
    store.store(service, account, "first", QStringLiteral("vault-a"));
    EXPECT_EQ(store.tag(service, account), QStringLiteral("vault-a"));
    EXPECT_EQ(store.load(service, account), QByteArray("first"));
    store.store(service, account, "second", QStringLiteral("vault-b"));
    EXPECT_EQ(store.tag(service, account), QStringLiteral("vault-b"));
    EXPECT_EQ(store.load(service, account), QByteArray("second"));
    // Storing without a tag clears the earlier tag rather than keeping it.
    store.store(service, account, "third");
    EXPECT_EQ(store.tag(service, account), QString());
    EXPECT_EQ(store.load(service, account), QByteArray("third"));

    store.remove(service, account);
    EXPECT_EQ(store.tag(service, account), std::nullopt);
    EXPECT_EQ(store.load(service, account), std::nullopt);
}
