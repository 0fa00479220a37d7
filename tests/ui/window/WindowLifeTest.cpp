/*
 * Drives the real main window inside a sync-engine harness to check behaviour tied to its time on
 * screen. Contacts access is asked only on request, through a window-modal file chooser over the
 * top-level window. A refusal is stored and kept on later shows. The chooser accepts a folder or a
 * single card file. Call history reloads from a manual ticker every thirty seconds only while the
 * window is visible, plus once each time it reappears.
 */
#include "calls/PendingCall.h"
#include "fakes/ManualTicker.h"
#include "fakes/SyncEngineHarness.h"
#include "records/MacContacts.h"
#include "support/CallHistoryFixture.h"
#include "support/RunTask.h"
#include "ui/settings/ContactsSourceDialog.h"
#include "ui/window/MainWindowModel.h"
#include "ui/window/MainWindowView.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// The main window as the app builds it: the view made first, without a parent, then put
// into its top-level window.
struct AppWindow {
    // The view is built before it has a parent and only then placed in the window, as the app
    // does; dialogs it opens later must still sit over the top-level window.
    explicit AppWindow(SyncEngine& engine)
        : view(new MainWindowView(engine, std::make_shared<SystemSignInProviders>(), {}))
    {
        window.setObjectName("main");
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        window.resize(1040, 700);
    }

    MainWindowModel& model() const { return view->model(); }

    QWidget window;
    MainWindowView* view;
};

// Collects every visible file dialog in the application, so tests can assert that none or exactly
// one is open without holding a pointer to it.
QList<QFileDialog*> openChoices()
{
    QList<QFileDialog*> open;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            open.append(dialog);
    }
    return open;
}

// Each pk gives a distinct call: id and number carry the pk (padded to four digits), and the date
// is pk minutes back, so pk 3 is dated 180 seconds before now.
FixtureRow call(qint64 pk)
{
    FixtureRow row;
    row.pk = pk;
    row.uniqueID = QStringLiteral("CALL-%1").arg(pk);
    row.address = QStringLiteral("+1202555%1").arg(pk, 4, 10, QLatin1Char('0'));
    row.date = referenceSecondsFromDate(QDateTime::currentDateTimeUtc().addSecs(-60 * pk));
    return row;
}

} // namespace

TEST(ContactsAccess, AskedOnlyOnRequestOverTheMainWindowAndARefusalIsKept)
{
    SyncEngineHarness h; // signed out: the window shows the sign-in form
    AppWindow app(*h.engine);
    MacContacts& contacts = app.model().macContacts();
    app.window.show();
    // Showing the window settles contacts as denied without opening any chooser.
    ASSERT_TRUE(waitUntil([&] { return contacts.denied(); }));
    EXPECT_TRUE(openChoices().isEmpty()) << "showing the window asks nothing";

    contacts.openPrivacySettings(); // the banner's button
    ASSERT_TRUE(waitUntil([&] { return openChoices().size() == 1; }));
    QFileDialog* dialog = openChoices().constFirst();
    EXPECT_EQ(dialog->parentWidget(), &app.window);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Cancelling must store an empty string under sourceKey; that stored value is what keeps the
    // refusal.
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return h.settings->contains(MacContacts::sourceKey); }));
    EXPECT_EQ(h.settings->stringValue(MacContacts::sourceKey), QString());

    // Two more show cycles and refreshes must neither reopen the chooser nor lift the denial.
    for (int launch = 0; launch < 2; ++launch) {
        app.window.hide();
        app.window.show();
        runTask(contacts.refresh());
        EXPECT_TRUE(openChoices().isEmpty());
        EXPECT_TRUE(contacts.denied());
    }
}

TEST(ContactsAccess, TheChooserTakesAFolderOrAFile)
{
    SyncEngineHarness h;
    const QString folder = h.home.path() + "/Contacts";
    QDir().mkpath(folder);
    QFile card(folder + "/ann.vcf");
    ASSERT_TRUE(card.open(QIODevice::WriteOnly));
    card.write("BEGIN:VCARD\r\nFN:Ann\r\nTEL:+1 415 555 0100\r\nEND:VCARD\r\n");
    card.close();

    QWidget parent;
    parent.show();
    for (const QString& source : {folder, card.fileName()}) {
        SCOPED_TRACE(source.toStdString());
        // Starting the task opens the dialog at once. Clicking Open must then finish the task with
        // exactly the chosen path within five seconds.
        QCoro::Task<std::optional<QString>> choice = chooseContactsSource(&parent);
        ASSERT_EQ(openChoices().size(), 1);
        QFileDialog* dialog = openChoices().constFirst();
        EXPECT_EQ(dialog->parentWidget(), &parent);
        dialog->setDirectory(h.home.path());
        dialog->selectFile(source);
        auto* choose = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        choose->click();
        EXPECT_EQ(runTask(std::move(choice), std::chrono::seconds(5)), source);
    }
}

TEST(CallReload, EveryThirtySecondsOnlyWhileTheWindowIsOnScreen)
{
    SyncEngineHarness h;
    writeCallHistory(h.home.callHistoryPath(), {call(1)});
    AppWindow app(*h.engine);
    // A reference is kept before ownership moves to the model, so the test can inspect and fire
    // the ticker afterwards.
    auto ticker = std::make_unique<ManualTicker>();
    ManualTicker& tick = *ticker;
    app.model().useCallRefreshTicker(std::move(ticker));
    // Installing the ticker does not start it; showing the window does.
    EXPECT_FALSE(tick.isActive());

    app.window.show();
    EXPECT_TRUE(tick.isActive());
    EXPECT_EQ(tick.interval(), std::chrono::milliseconds(30000));
    EXPECT_FALSE(tick.once());
    ASSERT_TRUE(waitUntil([&] { return app.model().calls().size() == 1; }));

    appendCallHistory(h.home.callHistoryPath(), {call(2)});
    tick.fire();
    ASSERT_TRUE(waitUntil([&] { return app.model().calls().size() == 2; }));

    // Hiding stops the ticker. A call appended meanwhile appears only through the single reload
    // done on the next show.
    app.window.hide();
    EXPECT_FALSE(tick.isActive()) << "no reload while nobody sees the list";
    appendCallHistory(h.home.callHistoryPath(), {call(3)});
    app.window.show();
    EXPECT_TRUE(tick.isActive());
    EXPECT_TRUE(waitUntil([&] { return app.model().calls().size() == 3; })) << "once on show";

    // Minimised and restored.
    app.model().contentHidden();
    EXPECT_FALSE(tick.isActive());
    appendCallHistory(h.home.callHistoryPath(), {call(4)});
    // contentHidden and contentRestored stand for minimising without hiding the widget. They must
    // stop and restart the ticker the same way, with one reload on restore.
    app.model().contentRestored();
    EXPECT_TRUE(tick.isActive());
    EXPECT_TRUE(waitUntil([&] { return app.model().calls().size() == 4; }));
}
