/*
 * Tests how VaultKeychain keeps a vault's master key in a secret store and guards reading it
 * behind a user-presence check. The fixture wires one fake secret store and one fake presence
 * check into a single keychain. stored() reads the fake's raw entry directly, so each check sees
 * what was really written. Saving and the has/vault queries never prompt, and loading prompts only
 * when a key of the right size is stored. When the store is unavailable, every operation fails
 * without throwing.
 */
#include "vault/VaultKeychain.h"

#include "fakes/FakeSecretStore.h"
#include "fakes/FakeUserPresence.h"

#include <gtest/gtest.h>

using namespace ringlore;

namespace {

class VaultKeychainTest : public testing::Test {
protected:
    // Reads by literal service and account names, so the tests also pin where the keychain writes.
    std::optional<QByteArray> stored() const
    {
        return secrets.peek(QStringLiteral("com.ringlore.mac.vault"), QStringLiteral("master_key"));
    }

    test::FakeSecretStore secrets;
    test::FakeUserPresence presence;
    VaultKeychain keychain{secrets, presence};
    // 32 bytes, the one length the keychain accepts; 31 and 33 below bracket it.
    const SecureBytes key = SecureBytes(32, 0xA5);
    const QString vault = QStringLiteral("vault-a");
};

} // namespace

TEST_F(VaultKeychainTest, SavesOnlyExactly32BytesUnderServiceAndAccount)
{
    EXPECT_FALSE(keychain.saveMasterKey(SecureBytes(31, 1), vault));
    EXPECT_FALSE(keychain.saveMasterKey(SecureBytes(33, 1), vault));
    EXPECT_FALSE(stored());
    EXPECT_FALSE(keychain.hasMasterKey());

    ASSERT_TRUE(keychain.saveMasterKey(key, vault));
    EXPECT_EQ(stored(), toByteArray(key));
    EXPECT_TRUE(keychain.hasMasterKey());
    // Saving needs no presence check.
    EXPECT_EQ(presence.prompts, 0);

    // A wrong-sized key leaves the stored copy alone; a new key replaces it.
    EXPECT_FALSE(keychain.saveMasterKey(SecureBytes(31, 1), vault));
    EXPECT_EQ(stored(), toByteArray(key));
    ASSERT_TRUE(keychain.saveMasterKey(SecureBytes(32, 0x11), vault));
    EXPECT_EQ(stored(), QByteArray(32, 0x11));
}

TEST_F(VaultKeychainTest, CopyCarriesTheVaultItWasSavedFor)
{
    // Names the vault the stored copy was saved for, and nothing when there is no copy.
    EXPECT_EQ(keychain.masterKeyVault(), std::nullopt);
    ASSERT_TRUE(keychain.saveMasterKey(key, vault));
    EXPECT_EQ(keychain.masterKeyVault(), vault);
    // Saving again for another vault relabels the one copy.
    ASSERT_TRUE(keychain.saveMasterKey(key, QStringLiteral("vault-b")));
    EXPECT_EQ(keychain.masterKeyVault(), QStringLiteral("vault-b"));
    EXPECT_EQ(presence.prompts, 0);

    // An unavailable store reports no vault even though the fake still holds an entry.
    secrets.setAvailable(false);
    EXPECT_EQ(keychain.masterKeyVault(), std::nullopt);
    secrets.setAvailable(true);
    keychain.deleteMasterKey();
    EXPECT_EQ(keychain.masterKeyVault(), std::nullopt);
}

TEST_F(VaultKeychainTest, LoadAsksForPresenceOnlyWhenThereIsAKey)
{
    // With nothing stored there is no key and no prompt.
    EXPECT_FALSE(keychain.loadMasterKey());
    EXPECT_EQ(presence.prompts, 0);

    ASSERT_TRUE(keychain.saveMasterKey(key, vault));
    EXPECT_EQ(keychain.loadMasterKey(), key);
    EXPECT_EQ(presence.prompts, 1);

    // The user declining gives no key.
    presence.confirms = false;
    EXPECT_FALSE(keychain.loadMasterKey());
    // An unavailable presence check gives no key, even when it would confirm.
    presence.available = false;
    presence.confirms = true;
    EXPECT_FALSE(keychain.loadMasterKey());
    // Refusals do not touch the copy.
    EXPECT_TRUE(keychain.hasMasterKey());
}

TEST_F(VaultKeychainTest, StoredValueOfAnotherLengthLoadsAsNothing)
{
    // A 16-byte value written straight into the store is rejected before the presence check runs.
    secrets.store(VaultKeychain::service, VaultKeychain::account, QByteArray(16, 1));
    EXPECT_FALSE(keychain.loadMasterKey());
    EXPECT_EQ(presence.prompts, 0);
}

TEST_F(VaultKeychainTest, DeleteRemovesTheCopyAndNeverFails)
{
    ASSERT_TRUE(keychain.saveMasterKey(key, vault));
    keychain.deleteMasterKey();
    EXPECT_FALSE(keychain.hasMasterKey());
    EXPECT_FALSE(stored());
    // A second delete, with nothing left, must not fail.
    keychain.deleteMasterKey();
}

// A missing or locked keyring is a failure for the vault: nothing saved, nothing loaded, and
// no copy reported.
TEST_F(VaultKeychainTest, UnavailableStoreFailsEveryOperationQuietly)
{
    ASSERT_TRUE(keychain.saveMasterKey(key, vault));
    secrets.setAvailable(false);
    EXPECT_FALSE(keychain.saveMasterKey(key, vault));
    // The copy is still in the fake, but an unavailable store reports none.
    EXPECT_FALSE(keychain.hasMasterKey());
    EXPECT_FALSE(keychain.loadMasterKey());
    // Load fails without asking for presence.
    EXPECT_EQ(presence.prompts, 0);
    EXPECT_NO_THROW(keychain.deleteMasterKey());
}
