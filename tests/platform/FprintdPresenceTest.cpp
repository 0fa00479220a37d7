/*
 * Tests FprintdPresence against FakeFprintd over a private D-Bus. Each test registers the fake on
 * one connection and builds a presence check on another, then checks the answers of isAvailable
 * and confirm. It also checks the exact list of calls the fake recorded, so that a scan is only
 * started after a claim and the reader is always stopped and released. Every test is skipped when
 * no dbus-daemon can be started.
 */
#include "platform/FprintdPresence.h"

#include "fakes/FakeFprintd.h"
#include "support/PrivateBus.h"
#include "support/RunTask.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// A fake given this list reports one enrolled finger, which is what makes it available.
const QStringList oneFinger{QStringLiteral("right-index-finger")};

class FprintdPresenceTest : public ::testing::Test {
protected:
    // Two connections make the fake service and the client separate peers on the bus, as they
    // would be outside the test.
    void SetUp() override
    {
        if (!m_bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon for a private bus";
        client.emplace(m_bus.connect(QStringLiteral("presence-client")));
        serviceBus.emplace(m_bus.connect(QStringLiteral("presence-service")));
        ASSERT_TRUE(client->isConnected() && serviceBus->isConnected());
    }

    // Each call builds a new check on the client connection, and the 30-second default is longer
    // than any scan here should take.
    FprintdPresence presence(std::chrono::milliseconds scanTimeout = std::chrono::seconds(30))
    {
        return FprintdPresence(*client, scanTimeout);
    }

    PrivateBus m_bus;
    std::optional<QDBusConnection> client;
    std::optional<QDBusConnection> serviceBus;
};

} // namespace

TEST_F(FprintdPresenceTest, NotAvailableWithoutFprintd)
{
    // No fake is registered, so nothing answers and both calls report false.
    EXPECT_FALSE(runTask(presence().isAvailable()));
    EXPECT_FALSE(presence().confirm({}));
}

TEST_F(FprintdPresenceTest, NotAvailableWithoutReaderOrEnrolledFinger)
{
    for (bool hasDevice : {false, true}) {
        SCOPED_TRACE(hasDevice ? "reader without fingers" : "no reader");
        // The scan would match if one were started, so a false confirm shows that the missing
        // reader or finger stopped it first.
        FakeFprintd fprintd(*serviceBus, hasDevice, {}, {{QStringLiteral("verify-match"), true}});
        ASSERT_TRUE(fprintd.isRegistered());
        EXPECT_FALSE(runTask(presence().isAvailable()));
        EXPECT_FALSE(presence().confirm({}));
        // Nothing was claimed, so no scan was ever started.
        for (const QString& call : fprintd.calls())
            EXPECT_TRUE(call.startsWith(QStringLiteral("ListEnrolledFingers")))
                << call.toStdString();
    }
}

TEST_F(FprintdPresenceTest, AvailableWithAnEnrolledFingerWithoutScanning)
{
    FakeFprintd fprintd(*serviceBus, true, oneFinger, {});
    ASSERT_TRUE(fprintd.isRegistered());
    EXPECT_TRUE(runTask(presence().isAvailable()));
    // The one call shows that availability only lists fingers: there is no Claim and no
    // VerifyStart.
    EXPECT_EQ(fprintd.calls(), QStringList{QStringLiteral("ListEnrolledFingers ")});
}

// The question is sent and the caller goes on: the answer is taken in by the event loop.
TEST_F(FprintdPresenceTest, AvailabilityIsAskedWithoutWaitingForTheAnswer)
{
    FakeFprintd fprintd(*serviceBus, true, oneFinger, {});
    ASSERT_TRUE(fprintd.isRegistered());
    // The fake holds its replies, so the task cannot be ready until they are released; isReady
    // being false shows that isAvailable returned before the answer came.
    fprintd.holdAnswers();
    FprintdPresence checker = presence();
    QCoro::Task<bool> available = checker.isAvailable();
    EXPECT_FALSE(available.isReady());
    fprintd.releaseAnswers();
    EXPECT_TRUE(runTask(std::move(available)));
}

TEST_F(FprintdPresenceTest, ConfirmIsOneScanOfAnyFingerAndReleasesTheReader)
{
    struct Case {
        const char* what;
        QList<ScanStatus> scan;
        bool confirmed;
    };
    // Each status pairs a result with whether it ends the scan: the retry has false, so the scan
    // goes on to the match.
    const Case cases[] = {
        {"match after a retry",
         {{QStringLiteral("verify-retry-scan"), false}, {QStringLiteral("verify-match"), true}},
         true},
        {"no match", {{QStringLiteral("verify-no-match"), true}}, false},
        {"reader gone", {{QStringLiteral("verify-disconnected"), true}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFprintd fprintd(*serviceBus, true, oneFinger, c.scan);
        ASSERT_TRUE(fprintd.isRegistered());
        EXPECT_EQ(presence().confirm({}), c.confirmed);
        // Whatever the outcome, the same five calls are made in this order.
        EXPECT_EQ(fprintd.calls(),
                  (QStringList{QStringLiteral("ListEnrolledFingers "), QStringLiteral("Claim "),
                               QStringLiteral("VerifyStart any"), QStringLiteral("VerifyStop"),
                               QStringLiteral("Release")}));
    }
}

// A scan that never ends fails once its timeout passes, and still frees the reader.
TEST_F(FprintdPresenceTest, UnfinishedScanFailsAfterItsTimeout)
{
    FakeFprintd fprintd(*serviceBus, true, oneFinger,
                        {{QStringLiteral("verify-retry-scan"), false}});
    ASSERT_TRUE(fprintd.isRegistered());
    // A retry that never ends the scan leaves only the 100 ms timeout to end it.
    EXPECT_FALSE(presence(std::chrono::milliseconds(100)).confirm({}));
    // mid(3) skips ListEnrolledFingers, Claim and VerifyStart, leaving what the cleanup sent.
    EXPECT_EQ(fprintd.calls().mid(3),
              (QStringList{QStringLiteral("VerifyStop"), QStringLiteral("Release")}));
}

// Leaving the vault while a scan waits ends it at once, and the reader is still freed.
TEST_F(FprintdPresenceTest, AStopEndsAWaitingScan)
{
    FakeFprintd fprintd(*serviceBus, true, oneFinger,
                        {{QStringLiteral("verify-retry-scan"), false}});
    ASSERT_TRUE(fprintd.isRegistered());
    FprintdPresence checker = presence(std::chrono::minutes(5));
    std::stop_source stop;
    std::atomic<bool> ended = false;
    bool confirmed = true;
    // confirm blocks, so it runs on its own thread while this one watches the fake's calls.
    std::thread prompt([&] {
        confirmed = checker.confirm(stop.get_token());
        ended = true;
    });
    // The stop comes only once the scan has started, so it hits a scan that is already waiting.
    ASSERT_TRUE(
        waitUntil([&] { return fprintd.calls().contains(QStringLiteral("VerifyStart any")); }));
    stop.request_stop();
    EXPECT_TRUE(waitUntil([&] { return ended.load(); }));
    prompt.join();
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(fprintd.calls().mid(3),
              (QStringList{QStringLiteral("VerifyStop"), QStringLiteral("Release")}));

    // A stop that came first asks nothing of the reader.
    const QStringList before = fprintd.calls();
    // The token was already stopped, so confirm returns false without a new call to the fake.
    EXPECT_FALSE(checker.confirm(stop.get_token()));
    EXPECT_EQ(fprintd.calls(), before);
}
