#include "ui/UiLog.h"

namespace ringlore {

// Warnings stay quiet unless QT_LOGGING_RULES turns them on.
Q_LOGGING_CATEGORY(lcUi, "ringlore.ui", QtCriticalMsg)

} // namespace ringlore
