#pragma once

#include <QLoggingCategory>

namespace ringlore {

// "ringlore.ui": failures of the main window's screens that nobody else reports.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace ringlore
