#pragma once

#include <QString>
#include <stdexcept>

namespace ringlore {

// A failure of the file system itself (a directory or copy that could not be made),
// kept apart from the errors of the layers above it.
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace ringlore
