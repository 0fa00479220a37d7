#include "platform/TerminationSignals.h"

#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

using namespace ringlore;

// Each signal that ends a session or a terminal reaches the event loop as the Qt signal, and
// the process lives on to quit in its own time; afterwards the default handlers are back.
TEST(TerminationSignals, EachSignalReachesTheEventLoopAndThenTheDefaultIsBack)
{
    {
        TerminationSignals termination;
        QSignalSpy received(&termination, &TerminationSignals::received);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            ASSERT_EQ(::raise(signal), 0);
            ASSERT_TRUE(received.count() == 1 || received.wait());
            EXPECT_EQ(received.takeFirst().at(0).toInt(), signal);
        }
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

// Started under "nohup", or in the background by a shell: SIGHUP and SIGINT were ignored at
// launch and stay ignored, before and after; SIGTERM is still taken.
TEST(TerminationSignals, ASignalIgnoredAtLaunchStaysIgnored)
{
    for (const int signal : {SIGINT, SIGHUP})
        ASSERT_NE(::signal(signal, SIG_IGN), SIG_ERR);
    {
        TerminationSignals termination;
        QSignalSpy received(&termination, &TerminationSignals::received);
        for (const int signal : {SIGHUP, SIGINT, SIGTERM})
            ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(received.count() == 1 || received.wait());
        EXPECT_EQ(received.takeFirst().at(0).toInt(), SIGTERM) << "the first that came";
    }
    for (const int signal : {SIGINT, SIGHUP}) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << signal;
        ::signal(signal, SIG_DFL);
    }
}
