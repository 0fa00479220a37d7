#pragma once

#include <QLoggingCategory>

namespace ringlore {

// "ringlore.app": why the single-instance lock or its request channel failed.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

} // namespace ringlore
