#include "platform/PlatformLog.h"

namespace ringlore {

// Warnings stay quiet unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcPlatform, "ringlore.platform", QtCriticalMsg)

} // namespace ringlore
