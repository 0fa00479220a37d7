/*
 * Checks two logging helpers in the ringlore.platform category: runDetached, which runs a task
 * nobody awaits and logs how it failed, and FailureLog, which logs a failure text only when it
 * differs from the one before it since the last success. Each case gets its own LogCapture, so
 * only what was logged during that case is compared.
 */
#include "platform/FailureLog.h"
#include "platform/PlatformLog.h"
#include "platform/RunDetached.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <chrono>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

using namespace ringlore;
using namespace ringlore::test;

namespace {

enum class When { atOnce, afterAWait };
enum class Throwing { standard, other, nothing };

// Sets *ending as it ends, just before it throws or returns.
QCoro::Task<int> task(When when, Throwing throwing, bool* ending)
{
    // afterAWait makes the task suspend first, so its failure comes out after runDetached has
    // returned rather than during the first call.
    if (when == When::afterAWait)
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    *ending = true;
    if (throwing == Throwing::standard)
        throw std::runtime_error("the disk is full");
    if (throwing == Throwing::other)
        throw 42;
    co_return 7;
}

} // namespace

TEST(RunDetachedTest, AFailureNobodyAwaitsIsLoggedInTheGivenCategory)
{
    struct Case {
        When when;
        Throwing throwing;
        QStringList expected;
    };
    const QString failed = QStringLiteral("A task left to run on failed: the disk is full");
    const QString unknown =
        QStringLiteral("A task left to run on failed with an unknown exception");
    const Case cases[] = {
        {When::atOnce, Throwing::standard, {failed}},
        {When::afterAWait, Throwing::standard, {failed}},
        {When::afterAWait, Throwing::other, {unknown}},
        {When::afterAWait, Throwing::nothing, {}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        bool ending = false;
        runDetached(task(c.when, c.throwing, &ending), lcPlatform);
        // The log is read only once the task body has reached its end.
        ASSERT_TRUE(waitUntil([&] { return ending; }));
        EXPECT_EQ(log.messages(QStringLiteral("ringlore.platform")), c.expected);
        // Counting every line, not only this category's, shows nothing is logged elsewhere, and
        // nothing at all for a task that returns 7.
        EXPECT_EQ(log.lines().size(), c.expected.size());
    }
}

TEST(FailureLogTest, AFailureRepeatedOnEveryTryIsLoggedOnceUntilASuccess)
{
    LogCapture log;
    FailureLog failures(lcPlatform);
    for (const char* text : {"offline", "offline", "HTTP 503", "HTTP 503"})
        failures.failed(QString::fromLatin1(text));
    failures.succeeded();
    // After succeeded the same text counts as new again, so the third logged message is this one.
    failures.failed(QStringLiteral("HTTP 503"));
    EXPECT_EQ(log.messages(QStringLiteral("ringlore.platform")),
              (QStringList{"offline", "HTTP 503", "HTTP 503"}));
}
