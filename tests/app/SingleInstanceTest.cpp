#include "app/SingleInstance.h"

#include "platform/FileLock.h"
#include "platform/PrivateFiles.h"
#include "support/FileModes.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "support/ScratchHome.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <future>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

QString socketIn(const QString& folder)
{
    return folder + "/instance.socket";
}

bool ready(const std::future<bool>& claimed)
{
    return claimed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A later launch, claiming on a thread of its own as another process would, while this
// thread's event loop lets an instance here answer it.
std::future<bool> launch()
{
    return std::async(std::launch::async, [] { return SingleInstance().claim(); });
}

bool claimedByLaunch()
{
    std::future<bool> claimed = launch();
    EXPECT_TRUE(waitUntil([&] { return ready(claimed); }));
    return claimed.get();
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

    EXPECT_FALSE(claimedByLaunch());
    EXPECT_EQ(requests, 1);
}

// A launch that meets an instance quitting (it may wait for another copy's lock as long as
// the user lets it) waits for it to end, then starts. The quitting instance is asked to show
// once for that launch, however often the launch asks while it waits.
TEST(SingleInstance, ALaunchDuringAQuitWaitsForItsEndAndThenStarts)
{
    ScratchHome home;
    auto first = std::make_unique<SingleInstance>();
    ASSERT_TRUE(first->claim());
    int requests = 0;
    QObject::connect(first.get(), &SingleInstance::showRequested, [&requests] { ++requests; });
    first->beginQuitting();

    const LogCapture log(QStringLiteral("ringlore.app.info=true"));
    std::future<bool> later = launch();
    ASSERT_TRUE(waitUntil([&] { return !log.messages("ringlore.app").isEmpty(); }));
    EXPECT_EQ(log.messages("ringlore.app"),
              QStringList{"Another Ringlore is quitting: this one starts once it has ended"});
    EXPECT_FALSE(ready(later)) << "it started while the first still ran";
    QLocalSocket askedAgain; // as the launch does, from the same process
    askedAgain.connectToServer(socketIn(SingleInstance::defaultFolder()));
    ASSERT_TRUE(askedAgain.waitForConnected(5000));
    askedAgain.write("show\n");
    ASSERT_TRUE(waitUntil([&] { return askedAgain.canReadLine(); }));
    EXPECT_EQ(askedAgain.readLine(), "quitting\n");
    EXPECT_EQ(requests, 1);
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return ready(later); }));
    EXPECT_TRUE(later.get());
    EXPECT_EQ(requests, 1);
}

// An instance that hangs up without an answer is ending: the launch starts once it let go of
// the lock, and exits when it did not.
TEST(SingleInstance, ALaunchThatMeetsAnEndingInstanceStartsOnceItIsGone)
{
    for (const bool letsGo : {true, false}) {
        SCOPED_TRACE(letsGo ? "lets go of the lock" : "keeps the lock");
        ScratchHome home;
        const QString folder = SingleInstance::defaultFolder();
        ASSERT_EQ(PrivateFiles::makeFolder(folder), QString());
        std::optional<FileLock> held(std::in_place, folder);
        QLocalServer ending;
        ASSERT_TRUE(ending.listen(socketIn(folder)));
        QObject::connect(&ending, &QLocalServer::newConnection, [&] {
            if (letsGo)
                held.reset();
            ending.nextPendingConnection()->abort();
        });
        EXPECT_EQ(claimedByLaunch(), letsGo);
    }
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
    EXPECT_FALSE(claimedByLaunch());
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
        EXPECT_FALSE(claimedByLaunch()) << "launch " << launch;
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
