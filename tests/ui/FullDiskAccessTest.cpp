/*
 * Tests FullDiskAccess against a scratch home. hasAccess is probed before and after a call history
 * database exists, and a database lacking the needed columns is checked too. openSettings is
 * checked through a recording file-URL handler as the folders appear one by one.
 */
#include "ui/settings/FullDiskAccess.h"

#include "support/CallHistoryFixture.h"
#include "support/ScratchHome.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Receives every file URL that QDesktopServices would open while it is the registered handler; the
// slot name "open" must match the string passed to setUrlHandler.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST(FullDiskAccess, ProbesAfreshEachCallAndLeavesNoCopy)
{
    ScratchHome home;
    // No database has been written yet, so the probe must fail.
    EXPECT_FALSE(FullDiskAccess::hasAccess());
    writeCallHistory(home.callHistoryPath(), {});
    EXPECT_TRUE(FullDiskAccess::hasAccess());
    // The probe must leave nothing behind in the runtime directory.
    EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
}

TEST(FullDiskAccess, RefusesADatabaseWithoutTheReadColumns)
{
    ScratchHome home;
    writeCallHistoryWithColumns(home.callHistoryPath(),
                                QStringLiteral("CREATE TABLE ZCALLRECORD (Z_PK INTEGER)"));
    EXPECT_FALSE(FullDiskAccess::hasAccess());
}

TEST(FullDiskAccess, SettingsOpensTheDatabaseFolderOrItsNearestExistingParent)
{
    ScratchHome home;
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");

    // Three calls, one before Library exists, one after it is made, and one after the database is
    // written, expect home, home/Library and the database's own folder in that order.
    FullDiskAccess::openSettings();
    QDir(home.path()).mkpath(QStringLiteral("Library"));
    FullDiskAccess::openSettings();
    writeCallHistory(home.callHistoryPath(), {});
    FullDiskAccess::openSettings();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // absoluteFilePath normalises the scratch path so it compares equal to what openSettings
    // resolved.
    const QString home_ = QFileInfo(home.path()).absoluteFilePath();
    EXPECT_EQ(recorder.opened,
              (QList<QUrl>{QUrl::fromLocalFile(home_), QUrl::fromLocalFile(home_ + "/Library"),
                           QUrl::fromLocalFile(QFileInfo(home.callHistoryPath()).absolutePath())}));
}

#include "FullDiskAccessTest.moc"
