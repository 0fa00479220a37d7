/*
 * Tests CallNotifier with a fake system notifier: nothing is posted before permission is granted,
 * at most the last three calls of a batch are posted and in their given order, the title and body
 * text built for each call, the duration wording, and a permission request that finishes after its
 * notifier is destroyed. Authorization is driven through runTask, which runs the coroutine to its
 * end before the next step checks posted notifications.
 */
#include "sync/CallNotifier.h"

#include "fakes/FakeNotifier.h"
#include "support/RunTask.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Every call shares one fixed UTC time; only id, direction, answer state, duration and address
// vary.
PendingCall call(const char* id, const char* direction = "incoming", bool answered = true,
                 qint64 durationSec = 0, const char* address = "+1 555 0100")
{
    PendingCall c;
    c.callID = QString::fromUtf8(id);
    c.occurredAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
    c.direction = QString::fromUtf8(direction);
    c.answered = answered;
    c.durationSec = durationSec;
    c.address = QString::fromUtf8(address);
    return c;
}

// Keeps the posting order, so comparisons check both which calls were posted and in what order.
QStringList identifiers(const std::vector<Notification>& posted)
{
    QStringList ids;
    for (const Notification& n : posted)
        ids.append(n.identifier);
    return ids;
}

// Answers the permission request only after a turn of the event loop.
class SlowNotifier : public Notifier {
public:
    // The zero-length single-shot timer suspends until the event loop turns, so the request is
    // still pending when the caller goes on.
    QCoro::Task<bool> requestAuthorization() override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        co_return true;
    }
    void post(const Notification&) override {}
};

} // namespace

TEST(CallNotifierTest, PostsTheLastThreeNewestLastOnceAuthorized)
{
    const auto fake = std::make_shared<FakeNotifier>();
    CallNotifier notifier(fake);
    const std::vector<PendingCall> five{call("1"), call("2"), call("3"), call("4"), call("5")};

    // Calls offered before authorization are dropped, not kept: the next notify posts exactly
    // three.
    notifier.notify(five); // not asked yet
    EXPECT_TRUE(fake->posted.empty());

    runTask(notifier.requestAuthorization());
    EXPECT_TRUE(notifier.authorized());
    notifier.notify(five);
    // Of five calls only the last three are posted, oldest first.
    EXPECT_EQ(identifiers(fake->posted), (QStringList{"call-3", "call-4", "call-5"}));

    fake->posted.clear();
    notifier.notify({call("6"), call("7")});
    // An empty batch posts nothing.
    notifier.notify({});
    EXPECT_EQ(identifiers(fake->posted), (QStringList{"call-6", "call-7"}));
}

TEST(CallNotifierTest, RefusedPermissionPostsNothing)
{
    const auto fake = std::make_shared<FakeNotifier>();
    fake->grant = false;
    CallNotifier notifier(fake);
    runTask(notifier.requestAuthorization());
    EXPECT_FALSE(notifier.authorized());
    notifier.notify({call("1")});
    EXPECT_TRUE(fake->posted.empty());
}

TEST(CallNotifierTest, NotificationContent)
{
    struct Case {
        PendingCall call;
        const char* title;
        const char* body;
    };
    // Only the exact text "incoming" gives the incoming title, so "Incoming" and "" read as
    // outgoing. An unanswered call shows "Missed" whatever its duration; an answered one with zero
    // duration shows the address alone; an empty address still keeps the separator.
    const Case cases[] = {
        {call("a", "incoming", true, 75), "Incoming call", "+1 555 0100 · 1 min 15 sec"},
        {call("b", "incoming", false, 0), "Incoming call", "+1 555 0100 · Missed"},
        {call("c", "incoming", false, 30), "Incoming call", "+1 555 0100 · Missed"},
        {call("d", "incoming", true, 0), "Incoming call", "+1 555 0100"},
        {call("e", "outgoing", true, 5), "Outgoing call", "+1 555 0100 · 5 sec"},
        {call("f", "outgoing", false, 0), "Outgoing call", "+1 555 0100 · Missed"},
        {call("g", "Incoming", true, 0), "Outgoing call", "+1 555 0100"},
        {call("h", "", true, 60, ""), "Outgoing call", " · 1 min 0 sec"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.callID.toStdString());
        const Notification n = CallNotifier::notificationFor(c.call);
        EXPECT_EQ(n.identifier, QStringLiteral("call-") + c.call.callID);
        EXPECT_EQ(n.title, QString::fromUtf8(c.title));
        EXPECT_EQ(n.body, QString::fromUtf8(c.body));
        EXPECT_EQ(n.userInfo, (QMap<QString, QString>{{QStringLiteral("callID"), c.call.callID}}));
    }
}

TEST(CallNotifierTest, DurationText)
{
    // Minutes are not carried into hours: 3600 seconds is "60 min 0 sec", and 125 splits into 2
    // minutes and 5 seconds.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 sec"},        {5, "5 sec"},         {59, "59 sec"},
        {60, "1 min 0 sec"}, {125, "2 min 5 sec"}, {3600, "60 min 0 sec"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(CallNotifier::durationText(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(CallNotifierTest, PermissionAnsweredAfterTheNotifierIsGone)
{
    auto notifier = std::make_unique<CallNotifier>(std::make_shared<SlowNotifier>());
    QCoro::Task<void> request = notifier->requestAuthorization();
    // Destroying the notifier while its request is suspended in SlowNotifier's timer; the request
    // then resumes with no notifier left.
    notifier.reset();
    runTask(std::move(request)); // must not touch the destroyed notifier
}
