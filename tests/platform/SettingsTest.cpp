#include "platform/Settings.h"

#include "support/HangGuard.h"
#include "support/ScratchHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace ringlore;
using namespace ringlore::test;

namespace {

void makePipe(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

bool isPipe(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

} // namespace

// QSettings opens its file waiting for a writer: a named pipe nobody writes, at the settings'
// path or at a file QSettings would read beside it, holds up neither the start nor a save. The
// pipe is left as it is, and saves go on once a file may be there again.
TEST(Settings, ANamedPipeHoldsUpNeitherTheStartNorASave)
{
    ScratchHome home;
    const QString config = home.path() + QStringLiteral("/.config/");
    const QString organization = QCoreApplication::organizationName();
    const QString nativeFile =
        config + organization + u'/' + QCoreApplication::applicationName() + ".conf";
    const QString organizationFile = config + organization + ".conf";
    const HangGuard guard("Settings over a named pipe");

    makePipe(organizationFile);
    EXPECT_TRUE(Settings().setValue("lastZPK", 7)) << "a file the app never writes is not read";
    EXPECT_EQ(Settings().int64Value("lastZPK"), 7);
    ASSERT_TRUE(QFile::remove(nativeFile));

    for (const QString& path : {nativeFile, home.settingsPath()}) {
        SCOPED_TRACE(path.toStdString());
        makePipe(path);
        auto settings =
            path == nativeFile ? std::make_unique<Settings>() : std::make_unique<Settings>(path);
        EXPECT_FALSE(settings->contains("lastZPK"));
        EXPECT_FALSE(settings->setValue("lastZPK", 8));
        EXPECT_TRUE(isPipe(path));

        ASSERT_TRUE(QFile::remove(path));
        EXPECT_TRUE(settings->setValue("lastZPK", 9));
        EXPECT_EQ(Settings(path).int64Value("lastZPK"), 9);

        // In place of the file while the settings are in use: neither the save QSettings
        // itself would make after a change nor a later save reads it.
        ASSERT_TRUE(QFile::remove(path));
        makePipe(path);
        QCoreApplication::processEvents();
        EXPECT_FALSE(settings->setValue("lastZPK", 10));
        EXPECT_TRUE(isPipe(path));
        settings.reset();
        ASSERT_TRUE(QFile::remove(path));
    }
}

// QSettings waits for its lock file as long as anything else stands at its path: a named pipe
// or a folder there holds up no save. The change is kept, read back, and saved with the next
// save once the path is free again.
TEST(Settings, ANamedPipeOrAFolderAtTheLockHoldsUpNoSave)
{
    ScratchHome home;
    const QString path = home.settingsPath();
    const QString lock = path + ".lock";
    const HangGuard guard("A settings save over an odd lock");
    const std::vector<std::pair<const char*, std::function<bool()>>> obstacles = {
        {"named pipe",
         [&lock] { return ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0; }},
        {"folder", [&lock] { return QDir().mkpath(lock); }},
    };
    for (const auto& [name, make] : obstacles) {
        SCOPED_TRACE(name);
        Settings settings(path);
        ASSERT_TRUE(settings.setValue("kept", "before"));
        ASSERT_TRUE(settings.setValue("gone", 1));
        ASSERT_TRUE(make());
        EXPECT_FALSE(settings.setValue("kept", "meanwhile"));
        EXPECT_FALSE(settings.remove("gone"));
        EXPECT_EQ(settings.stringValue("kept"), "meanwhile");
        EXPECT_FALSE(settings.contains("gone"));
        EXPECT_EQ(Settings(path).stringValue("kept"), "before");

        ASSERT_TRUE(QFileInfo(lock).isDir() ? QDir(lock).removeRecursively() : QFile::remove(lock));
        EXPECT_TRUE(settings.setValue("lastZPK", 3));
        const Settings saved(path);
        EXPECT_EQ(saved.stringValue("kept"), "meanwhile");
        EXPECT_FALSE(saved.contains("gone"));
        EXPECT_EQ(saved.int64Value("lastZPK"), 3);
        ASSERT_TRUE(QFile::remove(path));
    }
}
