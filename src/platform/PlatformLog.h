#pragma once

#include <QLoggingCategory>

namespace ringlore {

// "ringlore.platform": keyring, notification and settings failures.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace ringlore
