#pragma once

#include <QString>
#include <cerrno>
#include <stdexcept>

namespace ringlore {

// A failure of the file system itself (a directory or copy that could not be made),
// kept apart from the errors of the layers above it.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
    {
    }
    QString message() const { return m_message; }
    int code() const { return m_code; } // the errno value, 0 when unknown
    bool isPermissionDenied() const { return m_code == EACCES || m_code == EPERM; }

private:
    QString m_message;
    int m_code;
};

} // namespace ringlore
