#pragma once

#include "fakes/FakeClipBackend.h"
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeUserPresence.h"
#include "support/FailingSync.h"
#include "support/RunTask.h"
#include "support/ScratchHome.h"
#include "support/VaultWrites.h"
#include "vault/VaultAudioPlayer.h"
#include "vault/VaultKeychain.h"
#include "vault/VaultStore.h"
#include "vault_ui/PresenceAvailability.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace ringlore::test {

// Cheap Argon2id parameters inside the accepted range.
inline const VaultKdfParams cheapKdf{64, 1, 1};
inline const QString passphrase = QStringLiteral("correct horse");

inline std::unique_ptr<VaultAudioPlayer> silentPlayer()
{
    return std::make_unique<VaultAudioPlayer>(std::make_unique<SilentClipBackend>());
}

// A scratch home with a vault location in it, a fake secret store and presence check, and
// stores over that location.
class VaultUiTest : public testing::Test {
protected:
    QString vaultPath() const { return home.path() + QStringLiteral("/vault/vault.json"); }

    // A store over the vault location. With a writer of its own it stands for another copy of
    // the program.
    std::unique_ptr<VaultStore> makeStore(std::shared_ptr<VaultWriter> writer = nullptr)
    {
        VaultStore::Environment env;
        env.secrets = secrets;
        env.presence = presence;
        env.writer = std::move(writer);
        return std::make_unique<VaultStore>(vaultPath(), cheapKdf, std::move(env));
    }

    // A store with a new vault, unlocked, its recovery key confirmed.
    std::unique_ptr<VaultStore> makeVault()
    {
        std::unique_ptr<VaultStore> store = makeStore();
        runTask(store->setupAsync(passphrase, passphrase));
        EXPECT_FALSE(store->isLocked());
        store->setLastRecoveryKey(std::nullopt);
        return store;
    }

    // A store over a vault that exists, locked.
    std::unique_ptr<VaultStore> makeLockedVault()
    {
        std::unique_ptr<VaultStore> store = makeVault();
        store->lock();
        return store;
    }

    bool keychainHoldsKey() const
    {
        return secrets->peek(VaultKeychain::service, VaultKeychain::account).has_value();
    }

    // Every later write of the vault file fails, as under a failing disk, until unblockWrites.
    void blockWrites() { m_failingDisk.emplace(); }
    void unblockWrites() { m_failingDisk.reset(); }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = home.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    ScratchHome home;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeUserPresence> presence = std::make_shared<FakeUserPresence>();
    // The pane's kept answer of the presence check, for screens built without the pane; the
    // fake answers as soon as it is asked.
    vaultui::PresenceAvailability availability{presence};

private:
    std::optional<FailingSync> m_failingDisk;
};

} // namespace ringlore::test
