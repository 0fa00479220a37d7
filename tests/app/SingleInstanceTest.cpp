#include "app/SingleInstance.h"

#include "platform/FileLock.h"
#include "platform/PrivateFiles.h"
#include "support/FileModes.h"
#include "support/RunTask.h"
#include "support/ScratchHome.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

QString socketIn(const QString& folder)
{
    return folder + "/instance.socket";
}

// The variable set to value, or unset when value is empty, for the life of the object.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QString& value)
        : m_name(name), m_saved(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~EnvironmentValue()
    {
        if (m_wasSet)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_wasSet;
};

} // namespace

TEST(SingleInstance, ALaterLaunchAsksTheFirstToShowItsWindow)
{
    ScratchHome home;
    SingleInstance first;
    ASSERT_TRUE(first.claim());
    EXPECT_EQ(SingleInstance::defaultFolder(), home.runtimeDir() + "/Ringlore/instance");
    EXPECT_EQ(permissionBits(SingleInstance::defaultFolder()), 0700);
    int requests = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&requests] { ++requests; });

    SingleInstance second;
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(waitUntil([&] { return requests == 1; }));
}

TEST(SingleInstance, ASocketLeftByADeadInstanceIsTakenOver)
{
    ScratchHome home;
    const QString folder = SingleInstance::defaultFolder();
    QDir().mkpath(folder);
    QFile stale(socketIn(folder));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    SingleInstance instance;
    EXPECT_TRUE(instance.claim());
    SingleInstance later;
    EXPECT_FALSE(later.claim());
}

// The lock decides, not an answer: while it is held no claim succeeds, even before its holder
// listens (the moment in which two launches at once both used to run).
TEST(SingleInstance, NoClaimSucceedsWhileTheLockIsHeld)
{
    ScratchHome home;
    const QString folder = SingleInstance::defaultFolder();
    ASSERT_EQ(PrivateFiles::makeFolder(folder), QString());
    std::optional<FileLock> held(std::in_place, folder);
    ASSERT_TRUE(held->isHeld());
    for (int launch = 0; launch < 50; ++launch)
        EXPECT_FALSE(SingleInstance().claim()) << "launch " << launch;
    held.reset();
    SingleInstance after;
    EXPECT_TRUE(after.claim());
    for (int launch = 0; launch < 50; ++launch)
        EXPECT_FALSE(SingleInstance().claim()) << "launch " << launch;
}

// Without a runtime directory of the user's own, the folder is in the user's cache: a socket
// another user planted where the app used to look no longer makes it exit.
TEST(SingleInstance, AListenerAtTheOldSharedPathDoesNotStopTheApp)
{
    ScratchHome home;
    const QString shared = home.path() + "/shared";
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const EnvironmentValue tmp("TMPDIR", shared);
    struct Case {
        const char* name;
        QString runtime;
    };
    const Case cases[] = {{"no runtime directory", QString()},
                          {"a runtime directory open to all", shared}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvironmentValue runtime("XDG_RUNTIME_DIR", c.runtime);
        QLocalServer planted;
        ASSERT_TRUE(
            planted.listen(shared + QStringLiteral("/ringlore-%1.instance").arg(::getuid())));

        EXPECT_EQ(SingleInstance::defaultFolder(), home.path() + "/.cache/Ringlore/instance");
        SingleInstance instance;
        EXPECT_TRUE(instance.claim());
        EXPECT_FALSE(planted.waitForNewConnection(0)) << "nothing was asked there";
    }
}

// A request from a process of another user is not obeyed: the instance hangs up on it.
TEST(SingleInstance, ARequestFromAnotherUserIsNotObeyed)
{
    ScratchHome home;
    const QString folder = SingleInstance::defaultFolder();
    SingleInstance first(folder, ::getuid() + 1); // stands for a process of another user
    ASSERT_TRUE(first.claim());
    int requests = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&requests] { ++requests; });

    QLocalSocket request;
    request.connectToServer(socketIn(folder));
    ASSERT_TRUE(request.waitForConnected(5000));
    request.write("show\n");
    ASSERT_TRUE(request.waitForBytesWritten(5000));
    EXPECT_TRUE(waitUntil([&] { return request.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(requests, 0);
}

// A later launch sends nothing to a listener of another user, whatever holds the lock.
TEST(SingleInstance, ALaterLaunchAsksNoListenerOfAnotherUser)
{
    ScratchHome home;
    const QString folder = SingleInstance::defaultFolder();
    ASSERT_EQ(PrivateFiles::makeFolder(folder), QString());
    const FileLock held(folder);
    QLocalServer listener; // ours, standing for another user's as seen by the launch below
    ASSERT_TRUE(listener.listen(socketIn(folder)));

    SingleInstance later(folder, ::getuid() + 1);
    EXPECT_FALSE(later.claim());
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    QLocalSocket* asked = listener.nextPendingConnection();
    ASSERT_TRUE(asked->waitForDisconnected(5000));
    EXPECT_EQ(asked->readAll(), QByteArray());
}
