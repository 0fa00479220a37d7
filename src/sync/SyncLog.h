#pragma once

#include <QLoggingCategory>

namespace ringlore {

// "ringlore.sync": why a sync cycle ended, why the queue file could not be read.
Q_DECLARE_LOGGING_CATEGORY(lcSync)

} // namespace ringlore
