#pragma once

#include <QLoggingCategory>

namespace ringlore {

// Why a vault operation failed, where the user sees only a generic text. Quiet by default;
// QT_LOGGING_RULES="ringlore.vault.warning=true" turns it on. Never carries a passphrase, a
// key, a recovery key, record text or file contents.
Q_DECLARE_LOGGING_CATEGORY(lcVault)

} // namespace ringlore
