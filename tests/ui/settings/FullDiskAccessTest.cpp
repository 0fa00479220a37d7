/*
 * Checks how the app finds out whether the call history database can be read, and how it helps the
 * user put one in place. Each test works in its own ScratchHome, from which the database path, the
 * runtime folder and the home path all come. The settings test catches file URLs with a recording
 * handler, and the last tests check the message box shown when no handler exists and the texts
 * that name the database's place.
 */
#include "ui/settings/FullDiskAccess.h"

#include "support/CallHistoryFixture.h"
#include "support/ScratchHome.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Registered as the handler for file URLs, it records each URL instead of opening it. The slot is
// named by string in setUrlHandler, which is why this needs Q_OBJECT and the .moc include at the
// end of the file.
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
    // No database yet, then one is written: the next call answers true, so no earlier answer is
    // reused.
    EXPECT_FALSE(FullDiskAccess::hasAccess());
    writeCallHistory(home.callHistoryPath(), {});
    EXPECT_TRUE(FullDiskAccess::hasAccess());
    // The probe leaves nothing behind in the runtime folder.
    EXPECT_TRUE(QDir(home.runtimeDir()).isEmpty());
}

TEST(FullDiskAccess, RefusesADatabaseWithoutTheReadColumns)
{
    ScratchHome home;
    // A ZCALLRECORD table with only its key lacks the columns a read needs, so access is refused.
    writeCallHistoryWithColumns(home.callHistoryPath(),
                                QStringLiteral("CREATE TABLE ZCALLRECORD (Z_PK INTEGER)"));
    EXPECT_FALSE(FullDiskAccess::hasAccess());
}

TEST(FullDiskAccess, SettingsOpensTheDatabaseFolderOrItsNearestExistingParent)
{
    ScratchHome home;
    UrlRecorder recorder;
    // The handler is removed before the checks, so a failing expectation cannot leave it
    // installed.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");

    QWidget parent;
    // Three calls as the path grows. With nothing under home, the home folder opens. Once Library
    // exists, Library opens. Once the database exists, its own folder opens.
    FullDiskAccess::openSettings(&parent);
    QDir(home.path()).mkpath(QStringLiteral("Library"));
    FullDiskAccess::openSettings(&parent);
    writeCallHistory(home.callHistoryPath(), {});
    FullDiskAccess::openSettings(&parent);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // While a handler takes file URLs, no message box is shown.
    EXPECT_EQ(parent.findChild<QMessageBox*>(), nullptr);

    // Compared in absolute form, as the recorded URLs are.
    const QString home_ = QFileInfo(home.path()).absoluteFilePath();
    EXPECT_EQ(recorder.opened,
              (QList<QUrl>{QUrl::fromLocalFile(home_), QUrl::fromLocalFile(home_ + "/Library"),
                           QUrl::fromLocalFile(QFileInfo(home.callHistoryPath()).absolutePath())}));
}

// Nothing opens file URLs on the test platform: the user is told where the database belongs.
TEST(FullDiskAccess, WithoutAFileManagerTheMessageShowsTheDatabasePath)
{
    ScratchHome home;
    QWidget parent;
    FullDiskAccess::openSettings(&parent);
    auto* message = parent.findChild<QMessageBox*>();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    // The message names the full database path and lets the user select it to copy.
    EXPECT_TRUE(message->informativeText().contains(home.callHistoryPath()));
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    message->close();
}

TEST(FullDiskAccess, TheAccessTextsSayWhereTheDatabaseBelongs)
{
    ScratchHome home;
    const QString shown =
        QStringLiteral("~/Library/Application Support/CallHistoryDB/CallHistory.storedata");
    // The default path starts with "~" for the home folder, and a path given explicitly is shown
    // unchanged.
    EXPECT_EQ(FullDiskAccess::displayPath(), shown);
    EXPECT_EQ(FullDiskAccess::displayPath(QStringLiteral("/srv/calls.db")), "/srv/calls.db");
    EXPECT_EQ(FullDiskAccess::accessCaption(true),
              "Ringlore reads new calls from the call history database at " + shown + ".");
    EXPECT_EQ(FullDiskAccess::accessCaption(false),
              "No readable call history database at " + shown +
                  ". Place a copy of your phone's call history database there.");
}

#include "FullDiskAccessTest.moc"
