#include "platform/Settings.h"

#include "support/HangGuard.h"
#include "support/ScratchHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
