#pragma once

namespace ringlore {
class VaultStore;
}

namespace ringlore::vaultui {

// The screens of the Private Space pane.
enum class VaultScreen { setup, recoveryKey, unlock, browser };

// The create form while no vault exists; the new recovery key while one waits to be shown;
// the locked screen while locked; otherwise the browser.
VaultScreen vaultScreen(const VaultStore& store);

} // namespace ringlore::vaultui
