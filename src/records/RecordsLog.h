#pragma once

#include <QLoggingCategory>

namespace ringlore {

// "ringlore.records": why the cloud store could not load or save, why contacts were not read.
Q_DECLARE_LOGGING_CATEGORY(lcRecords)

} // namespace ringlore
