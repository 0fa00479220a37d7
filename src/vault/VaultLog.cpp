/*
 * Defines lcVault with QtCriticalMsg as its default threshold, so lower levels stay off.
 */
#include "vault/VaultLog.h"

namespace ringlore {

Q_LOGGING_CATEGORY(lcVault, "ringlore.vault", QtCriticalMsg)

} // namespace ringlore
