#include "app/AppLog.h"

namespace ringlore {

// Warnings stay quiet unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcApp, "ringlore.app", QtCriticalMsg)

} // namespace ringlore
