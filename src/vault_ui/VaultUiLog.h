#pragma once

#include <QLoggingCategory>

namespace ringlore {

// "ringlore.vault_ui": failures of the Private Space views that the vault does not report.
Q_DECLARE_LOGGING_CATEGORY(lcVaultUi)

} // namespace ringlore
