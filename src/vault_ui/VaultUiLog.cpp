#include "vault_ui/VaultUiLog.h"

namespace ringlore {

// Warnings stay quiet unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcVaultUi, "ringlore.vault_ui", QtCriticalMsg)

} // namespace ringlore
