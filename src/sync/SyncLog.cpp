#include "sync/SyncLog.h"

namespace ringlore {

// Warnings stay quiet unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcSync, "ringlore.sync", QtCriticalMsg)

} // namespace ringlore
