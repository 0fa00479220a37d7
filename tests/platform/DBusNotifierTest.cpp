#include "platform/DBusNotifier.h"

#include "fakes/FakeNotificationService.h"
#include "support/PrivateBus.h"
#include "support/RunTask.h"
#include "support/ShownText.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <optional>

using namespace ringlore;
using namespace ringlore::test;

namespace {

Notification callNotification(const char* id, const char* body)
{
    return Notification{QStringLiteral("call-") + QString::fromUtf8(id),
                        QStringLiteral("Incoming call"),
                        QString::fromUtf8(body),
                        {{QStringLiteral("callID"), QString::fromUtf8(id)}}};
}

// What a service that reads markup in the body shows of it: its text, or nothing when the
// body holds an element or does not read as markup.
std::optional<QString> markupText(const QString& body)
{
    QXmlStreamReader reader(QStringLiteral("<markup>") + body + QStringLiteral("</markup>"));
    QString text;
    int elements = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && ++elements > 1)
            return std::nullopt;
        if (reader.isCharacters())
            text += reader.text();
    }
    if (reader.hasError())
        return std::nullopt;
    return text;
}

class DBusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon for a private bus";
        client.emplace(m_bus.connect(QStringLiteral("notifier-client")));
        serviceBus.emplace(m_bus.connect(QStringLiteral("notifier-service")));
        ASSERT_TRUE(client->isConnected() && serviceBus->isConnected());
    }

    // Posts and waits until the notifier has the service's answer, given once the service
    // has the notification.
    static ReceivedNotification postAndReceive(DBusNotifier& notifier,
                                               FakeNotificationService& service,
                                               const Notification& notification)
    {
        notifier.post(notification);
        EXPECT_TRUE(waitUntil([&] { return !notifier.awaitsAnswers(); }));
        return service.received().back();
    }

    PrivateBus m_bus;
    std::optional<QDBusConnection> client;
    std::optional<QDBusConnection> serviceBus;
};

} // namespace

TEST_F(DBusNotifierTest, NotAuthorizedWhenNoServiceAnswers)
{
    DBusNotifier notifier(*client);
    EXPECT_FALSE(runTask(notifier.requestAuthorization()));
}

TEST_F(DBusNotifierTest, PostsToTheServiceAndReplacesByIdentifier)
{
    FakeNotificationService service(*serviceBus,
                                    {QStringLiteral("body"), QStringLiteral("body-markup")});
    ASSERT_TRUE(service.isRegistered());
    DBusNotifier notifier(*client);
    ASSERT_TRUE(runTask(notifier.requestAuthorization()));

    const ReceivedNotification first =
        postAndReceive(notifier, service, callNotification("A1", "<b>555</b> & co · Missed"));
    EXPECT_EQ(first.appName, QCoreApplication::applicationName());
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.summary, QStringLiteral("Incoming call"));
    // The service reads markup, so the caller's text is escaped.
    EXPECT_EQ(first.body, QStringLiteral("&lt;b&gt;555&lt;/b&gt; &amp; co · Missed"));
    EXPECT_EQ(first.hints.value(QStringLiteral("x-ringlore-callID")).toString(),
              QStringLiteral("A1"));
    EXPECT_TRUE(first.hints.contains(QStringLiteral("sound-name")));
    EXPECT_EQ(first.timeout, -1);

    // The same identifier again replaces the notification on screen; another is new.
    EXPECT_EQ(postAndReceive(notifier, service, callNotification("A1", "555")).replacesId,
              first.id);
    EXPECT_EQ(postAndReceive(notifier, service, callNotification("B2", "556")).replacesId, 0u);

    // Once the service has closed it, the identifier starts afresh.
    service.close(first.id);
    PrivateBus::roundTrip(*client, FakeNotificationService::serviceName);
    EXPECT_EQ(postAndReceive(notifier, service, callNotification("A1", "555")).replacesId, 0u);
}

// A repost made before the service answered the identifier's post waits for that answer and
// then replaces the notification; of several such reposts only the latest is shown. Other
// identifiers do not wait.
TEST_F(DBusNotifierTest, ARepostBeforeTheAnswerWaitsForItAndReplaces)
{
    FakeNotificationService service(*serviceBus, {QStringLiteral("body")});
    ASSERT_TRUE(service.isRegistered());
    DBusNotifier notifier(*client);
    ASSERT_TRUE(runTask(notifier.requestAuthorization()));

    for (const char* body : {"first", "second", "third"})
        notifier.post(callNotification("A1", body));
    notifier.post(callNotification("B2", "other"));
    ASSERT_TRUE(waitUntil([&] { return !notifier.awaitsAnswers(); }));

    const std::vector<ReceivedNotification> received = service.received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].body, QStringLiteral("first"));
    EXPECT_EQ(received[0].replacesId, 0u);
    EXPECT_EQ(received[1].body, QStringLiteral("other"));
    EXPECT_EQ(received[1].replacesId, 0u);
    EXPECT_EQ(received[2].body, QStringLiteral("third"));
    EXPECT_EQ(received[2].replacesId, received[0].id);
}

// A caller's text shows as written, whether the service reads markup in the body or not.
TEST_F(DBusNotifierTest, TheBodyShowsAsWrittenWithAndWithoutMarkup)
{
    for (const bool markup : {true, false}) {
        SCOPED_TRACE(markup ? "body-markup" : "plain body");
        QStringList capabilities{QStringLiteral("body")};
        if (markup)
            capabilities << QStringLiteral("body-markup");
        FakeNotificationService service(*serviceBus, capabilities);
        ASSERT_TRUE(service.isRegistered());
        DBusNotifier notifier(*client);
        ASSERT_TRUE(runTask(notifier.requestAuthorization()));
        for (const QString& input : textsLikeMarkup) {
            const QString body = postAndReceive(notifier, service,
                                                callNotification("A1", input.toUtf8().constData()))
                                     .body;
            EXPECT_EQ(markup ? markupText(body) : body, input);
        }
    }
}
