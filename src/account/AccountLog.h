#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>

namespace ringlore {

// "ringlore.account": why a sign-in or a token refresh failed.
Q_DECLARE_LOGGING_CATEGORY(lcAccount)

// A failure of the account's services worded for a log line: its kind, the HTTP status and
// the service's error code. Never the service's prose (it may quote a document) nor a token.
QString logText(const std::exception_ptr& failure);

// "HTTP 400 (INVALID_PASSWORD)"; the status alone when the service gave no code.
QString httpLogText(int status, const QString& code);

} // namespace ringlore
