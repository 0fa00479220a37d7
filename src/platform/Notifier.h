#pragma once

#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

namespace ringlore {

// One local notification, shown at once as a banner with the default sound.
struct Notification {
    QString identifier; // posting again under the same identifier replaces the earlier one
    QString title;
    QString body; // plain text
    QMap<QString, QString> userInfo;

    bool operator==(const Notification&) const = default;
};

// The desktop's user notifications.
class Notifier {
public:
    virtual ~Notifier() = default;

    // Whether notifications can be shown. Never throws.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Hands the notification over without waiting; a failure is ignored.
    virtual void post(const Notification& notification) = 0;
};

} // namespace ringlore
