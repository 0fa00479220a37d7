#include "app/SingleInstance.h"

#include "support/RunTask.h"
#include "support/ScratchHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

TEST(SingleInstance, ALaterLaunchAsksTheFirstToShowItsWindow)
{
    ScratchHome home;
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    int requests = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&requests] { ++requests; });

    SingleInstance second;
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(waitUntil([&] { return requests == 1; }));
}

TEST(SingleInstance, ASocketLeftByADeadInstanceIsTakenOver)
{
    ScratchHome home;
    QFile stale(SingleInstance::defaultName());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance;
    EXPECT_TRUE(instance.claim());
    SingleInstance later;
    EXPECT_FALSE(later.claim());
}
