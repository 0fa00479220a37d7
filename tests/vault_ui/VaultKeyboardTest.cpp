#include "VaultUiFixture.h"
#include "support/FocusChain.h"
#include "support/RunTask.h"
#include "support/WidgetLookup.h"
#include "vault_ui/VaultView.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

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

    std::unique_ptr<VaultView> view;
};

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
