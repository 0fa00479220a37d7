// Quitting with an editor open: the editor comes forward and asks before its text is dropped.
#include "app/RingloreApp.h"
#include "records/CloudStore.h"
#include "support/FocusChain.h"
#include "support/RunAndQuit.h"
#include "support/WidgetLookup.h"
#include "ui/common/WindowModel.h"
#include "ui/window/MainWindowModel.h"
#include "ui/window/MainWindowView.h"
#include "vault_ui/VaultUiFixture.h"
#include "vault_ui/VaultView.h"
#include "vault_ui/editors/ItemEditors.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace ringlore;
using namespace ringlore::test;
using namespace ringlore::vaultui;

namespace {

class QuitQuestionTest : public VaultUiTest {
protected:
    // The app, signed in, showing its Private Space unlocked, with a note editor open and text
    // typed into it.
    struct Quitting {
        explicit Quitting(QuitQuestionTest& test, const QString& typed)
            : app(harness.environment(), std::make_shared<SystemSignInProviders>(),
                  [&test, this](SidebarItem item, MainWindowModel&, DetailStack&) -> QWidget* {
                      if (item != SidebarItem::privateSpace)
                          return nullptr;
                      vault = new VaultView(test.makeStore(), test.presence,
                                            [] { return silentPlayer(); });
                      return vault;
                  })
        {
            app.mainWindow().show();
            app.mainWindowView().model().setSelection(SidebarItem::privateSpace);
            runTask(vault->store().unlockAsync(passphrase));
            waitUntil([this] { return vault->screen() == VaultScreen::browser; });
            findNamed<QToolButton>(vault, "Add note")->click();
            editor = waitForSheet();
            QTest::keyClicks(editor->textEdit(), typed);
        }

        // A reload still under way when the test ends would never be resumed.
        ~Quitting()
        {
            waitUntil([this] { return !app.mainWindowView().model().store().loading(); });
        }

        static NoteEditor* waitForSheet()
        {
            NoteEditor* found = nullptr;
            waitUntil([&found] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* sheet = qobject_cast<NoteEditor*>(window);
                        sheet && sheet->isVisible())
                        found = sheet;
                return found != nullptr;
            });
            return found;
        }

        bool showsError() const
        {
            for (const QLabel* label : editor->findChildren<QLabel*>()) {
                if (label->accessibleName() == "Error" && label->isVisibleTo(editor))
                    return !label->text().isEmpty();
            }
            return false;
        }

        // Ctrl+Q where the user types, and the question it brings.
        QMessageBox* quit()
        {
            QTest::keyClick(editor->textEdit(), Qt::Key_Q, Qt::ControlModifier);
            return app.quitQuestion().box();
        }

        SyncEngineHarness harness{SyncEngineHarness::Start::signedIn};
        QPointer<VaultView> vault;
        RingloreApp app;
        QPointer<NoteEditor> editor;
    };

    QStringList notesInFile()
    {
        std::unique_ptr<VaultStore> store = makeStore();
        runTask(store->unlockAsync(passphrase));
        QStringList texts;
        for (const VaultNoteItem& note : store->notes())
            texts.append(note.text);
        return texts;
    }
};

} // namespace

// The question names the editor, is read as plain text, names every control, and has Save as
// its default button and Cancel as its Escape.
TEST_F(QuitQuestionTest, TheQuestionComesOverTheEditorWithSaveAsItsDefault)
{
    makeLockedVault();
    Quitting quitting(*this, QStringLiteral("A thought"));
    ASSERT_TRUE(quitting.editor);
    EXPECT_TRUE(quitting.editor->holdsUnsavedText());
    QMessageBox* box = quitting.quit();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), quitting.editor.data());
    EXPECT_TRUE(quitting.app.mainWindow().isVisible());
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), "Do you want to save what you typed in “New private note”?");
    EXPECT_EQ(unnamedControls(box), QStringList());
    EXPECT_EQ(box->defaultButton()->text(), "Save");
    EXPECT_EQ(box->escapeButton()->text(), "Cancel");
    EXPECT_FALSE(quitting.app.quitFlow().started());

    quitting.quit();
    EXPECT_EQ(quitting.app.quitQuestion().box(), box) << "asked once";
}

// Each answer, by the keys a user presses or the button: Cancel keeps the editor and its text,
// Save writes the note and quits, Don't Save drops it and quits; a save that is refused stops
// the quit with the editor saying why.
TEST_F(QuitQuestionTest, EachAnswerKeepsSavesOrDropsTheText)
{
    makeLockedVault();
    {
        Quitting quitting(*this, QStringLiteral("Kept open"));
        QTest::keyClick(quitting.quit(), Qt::Key_Escape);
        EXPECT_FALSE(quitting.app.quitQuestion().box());
        EXPECT_FALSE(quitting.app.quitFlow().started());
        ASSERT_TRUE(quitting.editor && quitting.editor->isVisible());
        EXPECT_EQ(quitting.editor->textEdit()->toPlainText(), "Kept open");
        EXPECT_TRUE(quitting.app.mainWindow().isVisible());
    }
    {
        Quitting quitting(*this, QStringLiteral("Dropped"));
        QMessageBox* box = quitting.quit();
        EXPECT_EQ(runAndQuit([box] { findNamed<QPushButton>(box, "Don't Save")->click(); }), 0);
        EXPECT_FALSE(quitting.editor && quitting.editor->isVisible());
    }
    {
        Quitting quitting(*this, QStringLiteral("Saved on quitting"));
        QMessageBox* box = quitting.quit();
        EXPECT_EQ(runAndQuit([box] { QTest::keyClick(box, Qt::Key_Return); }), 0);
    }
    {
        Quitting quitting(*this, QStringLiteral("Refused"));
        blockWrites();
        findNamed<QPushButton>(quitting.quit(), "Save")->click();
        ASSERT_TRUE(waitUntil([&] { return quitting.showsError(); }));
        unblockWrites();
        EXPECT_FALSE(quitting.app.quitFlow().started());
        EXPECT_TRUE(quitting.editor->isVisible());
        EXPECT_EQ(quitting.editor->textEdit()->toPlainText(), "Refused");
        EXPECT_TRUE(quitting.app.quitQuestion().box() == nullptr);
    }
    EXPECT_EQ(notesInFile(), QStringList{"Saved on quitting"});
}

// Nothing typed, or the text typed back to what the editor opened with: nothing to ask.
TEST_F(QuitQuestionTest, WithNothingTypedTheQuitGoesOnAtOnce)
{
    makeLockedVault();
    Quitting quitting(*this, QStringLiteral("x"));
    QTest::keyClick(quitting.editor->textEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(quitting.editor->holdsUnsavedText());
    EXPECT_EQ(runAndQuit([&quitting] { EXPECT_FALSE(quitting.quit()); }), 0);
}

// The session manager waits for the answer: asked at the session's end, the question is
// answered before askNow returns; with nothing typed there is nothing to ask.
TEST_F(QuitQuestionTest, TheSessionsEndHasItsAnswerAtOnce)
{
    makeLockedVault();
    Quitting quitting(*this, QStringLiteral("Kept at logout"));
    QuitQuestion& question = quitting.app.quitQuestion();
    EXPECT_TRUE(QuitQuestion::needed());
    QTimer::singleShot(0,
                       [&question] { findNamed<QPushButton>(question.box(), "Cancel")->click(); });
    EXPECT_FALSE(question.askNow());
    EXPECT_TRUE(quitting.editor->isVisible());
    EXPECT_FALSE(quitting.app.quitFlow().started()) << "the session may go on without the app";

    QTimer::singleShot(
        0, [&question] { findNamed<QPushButton>(question.box(), "Don't Save")->click(); });
    EXPECT_TRUE(question.askNow());
    EXPECT_FALSE(QuitQuestion::needed());
    EXPECT_TRUE(question.askNow());
    EXPECT_FALSE(quitting.app.quitFlow().started());
}
