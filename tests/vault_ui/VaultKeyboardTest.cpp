#include "VaultUiFixture.h"
#include "support/FocusChain.h"
#include "support/RunTask.h"
#include "support/WidgetLookup.h"
#include "vault_ui/VaultView.h"
#include "vault_ui/backups/ImportForm.h"
#include "vault_ui/browser/VaultBrowser.h"
#include "vault_ui/browser/VaultListView.h"
#include "vault_ui/editors/ItemEditors.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <vector>

using namespace ringlore;
using namespace ringlore::test;
using namespace ringlore::vaultui;

namespace {

class VaultKeyboardTest : public VaultUiTest {
protected:
    VaultView& open(std::unique_ptr<VaultStore> store)
    {
        view =
            std::make_unique<VaultView>(std::move(store), presence, [] { return silentPlayer(); });
        view->resize(820, 600);
        EXPECT_TRUE(activate(view.get()));
        return *view;
    }

    // The screen's layout settles on a later turn of the event loop.
    void expectReadingOrder(const char* screen)
    {
        const auto inOrder = [&] {
            const QList<QWidget*> chain = tabChain(view.get());
            return chain.size() >= 2 && readingOrderBreak(chain).isEmpty();
        };
        EXPECT_TRUE(waitUntil(inOrder, std::chrono::seconds(5)))
            << screen << ": " << tabChain(view.get()).size() << " in the chain, "
            << readingOrderBreak(tabChain(view.get())).toStdString();
    }

    QAbstractButton* button(const QString& text) const
    {
        for (QAbstractButton* candidate : view->findChildren<QAbstractButton*>()) {
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    VaultBrowser& browser() const
    {
        return qobject_cast<VaultListView*>(view->screenWidget())->browser();
    }

    QDialog* presented() const
    {
        return qobject_cast<VaultListView*>(view->screenWidget())->presented();
    }

    std::unique_ptr<VaultView> view;
};

// The texts of window's visible buttons and labels: a started action, its error or a switched
// mode changes one.
QStringList shownTexts(QWidget* window)
{
    QStringList texts;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
    }
    return texts;
}

} // namespace

TEST_F(VaultKeyboardTest, TabFollowsReadingOrderOnTheSetupAndRecoveryKeyScreens)
{
    open(makeStore());
    ASSERT_EQ(view->screen(), VaultScreen::setup);
    expectReadingOrder("setup");

    runTask(view->store().setupAsync(passphrase, passphrase));
    ASSERT_TRUE(waitUntil([&] { return view->screen() == VaultScreen::recoveryKey; }));
    expectReadingOrder("recovery key");
}

TEST_F(VaultKeyboardTest, TabFollowsReadingOrderOnTheUnlockScreenInBothModes)
{
    std::unique_ptr<VaultStore> store = makeVault();
    store->lock();
    open(std::move(store));
    ASSERT_EQ(view->screen(), VaultScreen::unlock);
    expectReadingOrder("passphrase");
    button(QStringLiteral("Use recovery key"))->click();
    expectReadingOrder("recovery key");
}

// The browser's symbol-only buttons say what they do, in a tooltip and to assistive
// technology; Tab reads the header, the sections and the list in order.
TEST_F(VaultKeyboardTest, TheBrowsersSymbolButtonsHaveTooltipsAndTabReadsInOrder)
{
    std::unique_ptr<VaultStore> store = makeVault();
    runTask(store->addNoteAsync(QStringLiteral("A note")));
    open(std::move(store));
    ASSERT_EQ(view->screen(), VaultScreen::browser);
    EXPECT_EQ(untippedSymbolButtons(view.get()), QStringList());
    expectReadingOrder("notes");
    button(QStringLiteral("Promises"))->click();
    EXPECT_EQ(untippedSymbolButtons(view.get()), QStringList());
}

TEST_F(VaultKeyboardTest, TabReachesTheSheetsButtonsAfterTheirFields)
{
    open(makeVault());
    ASSERT_EQ(view->screen(), VaultScreen::browser);
    for (const char* opener : {"Add note", "Backup"}) {
        SCOPED_TRACE(opener);
        auto* button = findNamed<QToolButton>(view.get(), opener);
        if (button->menu())
            button->menu()->actions().last()->trigger(); // "Export backup…"
        else
            button->click();
        QDialog* sheet = view->findChild<QDialog*>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(activate(sheet));
        const QList<QWidget*> chain = tabChain(sheet);
        EXPECT_GE(chain.size(), 2); // the fields and Cancel; Save waits for text
        EXPECT_EQ(readingOrderBreak(chain).toStdString(), "");
        sheet->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Return in the last one-line field of each form presses its default button while that is
// enabled, and nothing while it is disabled, also after the user moved through the form's
// other buttons. (Return in the unlock screen's passphrase field has its own rule.)
TEST_F(VaultKeyboardTest, ReturnInTheLastFieldPressesTheDefaultButtonOnlyWhileEnabled)
{
    using Store = std::function<std::unique_ptr<VaultStore>()>;
    const Store fresh = [&] { return makeStore(); };
    const Store locked = [&] { return makeLockedVault(); };
    const Store unlocked = [&] { return makeVault(); };
    struct Typing {
        const char* field;
        QString text;
    };
    const QString backup = home.path() + QStringLiteral("/backup.rlvault");
    const struct {
        const char* form;
        Store store;
        std::function<QWidget*()> open; // the form's window
        std::vector<Typing> disabling;  // typed first, leaves the default button off
        std::vector<Typing> enabling;   // typed next, turns it on
        const char* last;
        std::function<bool(QWidget*)> done; // given the window, or null once it closed
    } forms[] = {
        {"setup",
         fresh,
         [&] { return view.get(); },
         {{"Passphrase (min 6 characters)", passphrase}},
         {{"Confirm passphrase", passphrase}},
         "Confirm passphrase",
         [&](QWidget*) { return view->screen() == VaultScreen::recoveryKey; }},
        {"unlock by recovery key",
         locked,
         [&] {
             button(QStringLiteral("Use recovery key"))->click();
             return view.get();
         },
         {},
         {{"Recovery key", QStringLiteral("AAAA-BBBB")}},
         "Recovery key",
         [](QWidget* w) { return showsText(w, QStringLiteral("Wrong recovery key")); }},
        {"promise",
         unlocked,
         [&] {
             browser().addPromise();
             return presented();
         },
         {},
         {{"Promise", QStringLiteral("Call the bank")}},
         "Promise",
         [&](QWidget*) { return !view->store().promises().empty(); }},
        {"contact",
         unlocked,
         [&] {
             browser().addContact();
             return presented();
         },
         {{"Phone", QStringLiteral("+44 20 7946 0001")}},
         {{"Name", QStringLiteral("Ada")}},
         "Phone",
         [&](QWidget*) { return !view->store().contacts().empty(); }},
        {"export",
         unlocked,
         [&] {
             browser().startExport();
             return presented();
         },
         {{"Passphrase (min 6 characters)", passphrase}},
         {{"Confirm passphrase", passphrase}},
         "Confirm passphrase",
         [](QWidget* w) {
             auto* save = w ? w->findChild<QFileDialog*>() : nullptr;
             return save && save->isVisible();
         }},
        {"import",
         unlocked,
         [&] {
             browser().startImport();
             browser().importPicked(backup);
             return presented();
         },
         {},
         {{"Passphrase", QStringLiteral(" ")}},
         "Passphrase",
         [](QWidget* w) { return w && showsText(w, ImportForm::failureText); }},
    };

    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        waitForVaultWrites(); // the last form's change is written before its vault goes
        QFile::remove(vaultPath());
        open(f.store());
        QPointer<QWidget> window = f.open();
        ASSERT_TRUE(window);
        ASSERT_TRUE(activate(window));
        tabChain(window); // through every field and button, and round to the first field
        const auto typeAndReturn = [&](const std::vector<Typing>& typing) {
            for (const Typing& t : typing)
                QTest::keyClicks(findNamed<QLineEdit>(window, t.field), t.text);
            auto* last = findNamed<QLineEdit>(window, f.last);
            last->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(last, Qt::Key_Return);
        };

        const QStringList before = shownTexts(window);
        typeAndReturn(f.disabling);
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(shownTexts(window), before);
        EXPECT_FALSE(f.done(window));
        typeAndReturn(f.enabling);
        EXPECT_TRUE(waitUntil([&] { return f.done(window); }, std::chrono::seconds(5)));
    }
}

// Quitting asks about text typed into an item editor: a new item's fields, or an edited note
// changed from the text it opened with; and says why an editor would not save it.
TEST_F(VaultKeyboardTest, EachItemEditorKnowsTheTextTypedAndNotSaved)
{
    std::unique_ptr<VaultStore> store = makeVault();
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("stored"))));
    QWidget window;
    ASSERT_TRUE(activate(&window));
    struct Case {
        Sheet* sheet;
        QStringList fields;
        QString refusal; // as the editor opens
    };
    const Case cases[] = {
        {new NoteEditor(*store, store->notes().at(0), &window), {"Note text"}, {}},
        {new PromiseEditor(*store, &window),
         {"Promise"},
         "A promise needs text other than spaces."},
        {new ContactEditor(*store, &window), {"Name", "Phone"}, "A contact needs a name."},
    };
    for (const Case& c : cases) {
        QPointer<QDialog> sheet = c.sheet;
        c.sheet->open();
        EXPECT_FALSE(c.sheet->holdsUnsavedText());
        EXPECT_EQ(c.sheet->saveRefusal().value_or(QString()), c.refusal);
        for (const QString& name : c.fields) {
            QWidget* field = findNamed<QWidget>(c.sheet, name);
            QTest::keyClicks(field, "x");
            EXPECT_TRUE(c.sheet->holdsUnsavedText()) << name.toStdString();
            QTest::keyClick(field, Qt::Key_Backspace);
            EXPECT_FALSE(c.sheet->holdsUnsavedText()) << name.toStdString();
        }
        c.sheet->reject();
        EXPECT_TRUE(closed(sheet));
    }
}
