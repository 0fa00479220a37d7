#pragma once

#include <QLoggingCategory>
#include <QString>

namespace ringlore {

// Logs failures at warning, one line per failure: the same text as the last one logged, as a
// retry on every tick gives, is dropped until a success comes between them.
class FailureLog {
public:
    explicit FailureLog(QMessageLogger::CategoryFunction category) : m_category(category) {}

    void failed(const QString& text);
    void succeeded() { m_last.clear(); }

private:
    QMessageLogger::CategoryFunction m_category;
    QString m_last;
};

} // namespace ringlore
