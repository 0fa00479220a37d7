/*
 * Logs each failure text unless it repeats the last one logged.
 */
#include "platform/FailureLog.h"

namespace ringlore {

void FailureLog::failed(const QString& text)
{
    if (text == m_last)
        return;
    m_last = text;
    qCWarning(m_category, "%s", qUtf8Printable(text));
}

} // namespace ringlore
