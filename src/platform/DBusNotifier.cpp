/*
 * Shows notifications through the freedesktop notification service over D-Bus and keeps one on
 * screen per identifier. post hands a notification to send, which issues an asynchronous Notify
 * call and marks the identifier as awaiting an answer. answered records the id the service returns
 * and then sends any repost that arrived in the meantime. The stored id goes into Notify as the id
 * to replace, and forgetClosed drops it when the service reports the notification closed.
 * requestAuthorization reads the service's capabilities to decide whether the body must be
 * escaped.
 */
#include "platform/DBusNotifier.h"

#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorodbuspendingcall.h>

namespace ringlore {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage serviceCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Each userInfo entry becomes a hint named x-ringlore- followed by its key, kept apart from the
// standard hint names.
QVariantMap hintsFor(const Notification& notification)
{
    // The freedesktop sound theme's name for a plain alert.
    QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    for (auto it = notification.userInfo.begin(); it != notification.userInfo.end(); ++it)
        hints.insert(QStringLiteral("x-ringlore-") + it.key(), it.value());
    return hints;
}

} // namespace

DBusNotifier::DBusNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus))
{
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(forgetClosed(uint, uint)));
}

QCoro::Task<bool> DBusNotifier::requestAuthorization()
{
    // The notifier may be destroyed while the call is pending; this guard keeps the write below
    // off a dead object.
    const QPointer<DBusNotifier> self(this);
    const QDBusMessage reply =
        co_await m_bus.asyncCall(serviceCall(QStringLiteral("GetCapabilities")));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcPlatform, "Notifications are off: the service did not answer: %s: %s",
                  qUtf8Printable(reply.errorName()), qUtf8Printable(reply.errorMessage()));
        co_return false;
    }
    if (self && !reply.arguments().isEmpty())
        self->m_bodyMarkup =
            reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    co_return true;
}

void DBusNotifier::post(const Notification& notification)
{
    // Without the answer there is no id to replace yet.
    if (const auto waiting = m_unanswered.find(notification.identifier);
        waiting != m_unanswered.end()) {
        *waiting = notification;
        return;
    }
    send(notification);
}

void DBusNotifier::send(const Notification& notification)
{
    // The empty entry marks a post in flight; a post of the same identifier that comes before the
    // answer fills this entry instead of sending.
    m_unanswered.insert(notification.identifier, std::nullopt);
    // Outside text (a caller's number) must never be read as markup.
    const QString body = m_bodyMarkup ? notification.body.toHtmlEscaped() : notification.body;
    QDBusMessage notify = serviceCall(QStringLiteral("Notify"));
    // Notify's arguments in order are the application name, the id to replace (0 asks for a new
    // notification), an empty icon, the summary, the body, no actions, the hints, and -1 for the
    // server's default timeout.
    notify << QCoreApplication::applicationName() << m_ids.value(notification.identifier, 0u)
           << QString() << notification.title << body << QStringList() << hintsFor(notification)
           << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    const QString identifier = notification.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier](QDBusPendingCallWatcher* finished) {
                answered(identifier, *finished);
                finished->deleteLater();
            });
}

void DBusNotifier::answered(const QString& identifier, const QDBusPendingCallWatcher& call)
{
    const QDBusPendingReply<uint> reply = call;
    // The error's name alone: its message might quote the call's number.
    if (reply.isError())
        qCWarning(lcPlatform, "A notification was not shown: %s",
                  qUtf8Printable(reply.error().name()));
    else
        m_ids.insert(identifier, reply.value());
    // Taking the entry ends the wait; a queued repost goes out with the id stored so far.
    if (std::optional<Notification> repost = m_unanswered.take(identifier))
        send(*repost);
}

void DBusNotifier::forgetClosed(uint id, uint /*reason*/)
{
    // Every identifier mapped to the closed id is dropped, so its next post opens a new
    // notification.
    m_ids.removeIf([id](const auto& entry) { return entry.value() == id; });
}

} // namespace ringlore
