#include "vault_ui/VaultScreen.h"

#include "vault/VaultStore.h"

namespace ringlore::vaultui {

VaultScreen vaultScreen(const VaultStore& store)
{
    // The waiting recovery key is checked before isSetup, so it is shown whatever isSetup says.
    if (store.lastRecoveryKey())
        return VaultScreen::recoveryKey;
    if (!store.isSetup())
        return VaultScreen::setup;
    return store.isLocked() ? VaultScreen::unlock : VaultScreen::browser;
}

} // namespace ringlore::vaultui
