#include "records/RecordsLog.h"

namespace ringlore {

// Warnings stay quiet unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcRecords, "ringlore.records", QtCriticalMsg)

} // namespace ringlore
