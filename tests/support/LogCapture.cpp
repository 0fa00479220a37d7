/*
 * Routes Qt log messages through one static handler while a LogCapture lives: messages of
 * ringlore.* categories are stored with their category under a mutex, and all others go to the
 * handler that was installed before. The constructor points the file-level pointer at the new
 * object before installing the handler, and the destructor resets the rules and the handler before
 * clearing it.
 */
#include "support/LogCapture.h"

#include <QLoggingCategory>
#include <QMutexLocker>

namespace ringlore::test {

namespace {

LogCapture* current = nullptr;

} // namespace

LogCapture::LogCapture(const QString& rules)
{
    current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
    QLoggingCategory::setFilterRules(rules);
}

LogCapture::~LogCapture()
{
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromUtf8(context.category);
    // The prefix includes the dot, so a category such as ringlore.x is captured while one named
    // plain ringlore is passed on.
    if (!category.startsWith(QLatin1String("ringlore."))) {
        if (current->m_previous)
            current->m_previous(type, context, message);
        return;
    }
    const QMutexLocker lock(&current->m_mutex);
    current->m_captured.emplace_back(category, message);
}

QStringList LogCapture::messages(const QString& category) const
{
    const QMutexLocker lock(&m_mutex);
    QStringList found;
    for (const auto& [name, message] : m_captured) {
        if (name == category)
            found.append(message);
    }
    return found;
}

QStringList LogCapture::lines() const
{
    const QMutexLocker lock(&m_mutex);
    QStringList all;
    for (const auto& [name, message] : m_captured)
        all.append(name + QStringLiteral(": ") + message);
    return all;
}

} // namespace ringlore::test
