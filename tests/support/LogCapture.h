#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>
#include <vector>

namespace ringlore::test {

// Collects what the ringlore.* categories log while it lives, under the filter rules it is
// given: by default their warnings on, as QT_LOGGING_RULES would turn them on; empty rules
// keep the categories' own defaults. Messages of other categories pass on. Restores the
// handler and the rules when it goes.
class LogCapture {
public:
    static inline const QString warningsOn = QStringLiteral("ringlore.*.warning=true");

    explicit LogCapture(const QString& rules = warningsOn);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages of one category, in order.
    QStringList messages(const QString& category) const;
    // Every message captured, each as "category: message".
    QStringList lines() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QtMessageHandler m_previous;
    mutable QMutex m_mutex; // messages may come from worker threads
    std::vector<std::pair<QString, QString>> m_captured;
};

} // namespace ringlore::test
