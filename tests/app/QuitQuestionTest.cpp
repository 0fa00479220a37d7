// Quitting with an editor open: the editor comes forward and asks before its text is dropped.
#include "app/RingloreApp.h"
#include "records/CloudStore.h"
#include "support/FocusChain.h"
#include "support/LockHolder.h"
#include "support/LogCapture.h"
#include "support/RunAndQuit.h"
#include "support/WidgetLookup.h"
#include "ui/common/WindowModel.h"
#include "ui/notes/NoteEditorView.h"
#include "ui/window/MainWindowModel.h"
#include "ui/window/MainWindowView.h"
#include "vault_ui/VaultUiFixture.h"
#include "vault_ui/VaultView.h"
#include "vault_ui/editors/ItemEditors.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <optional>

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

        static vaultui::NoteEditor* waitForSheet()
        {
            vaultui::NoteEditor* found = nullptr;
            waitUntil([&found] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* sheet = qobject_cast<vaultui::NoteEditor*>(window);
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
        QPointer<vaultui::NoteEditor> editor;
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

// Text the editor would refuse to save (only spaces in a new note): the question says why and
// offers no Save; Return cancels, and Don't Save quits.
TEST_F(QuitQuestionTest, TextThatCannotBeSavedIsAskedAboutWithoutSave)
{
    makeLockedVault();
    Quitting quitting(*this, QStringLiteral("   "));
    QMessageBox* box = quitting.quit();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "What you typed in “New private note” cannot be saved.");
    EXPECT_EQ(box->informativeText(),
              "A note needs text other than spaces and line breaks. If you quit, it is lost.");
    QStringList buttons;
    for (const QAbstractButton* button : box->buttons())
        buttons.append(button->text());
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancel", "Don't Save"}));
    EXPECT_EQ(unnamedControls(box), QStringList());
    EXPECT_EQ(box->defaultButton()->text(), "Cancel");

    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(quitting.app.quitQuestion().box());
    EXPECT_FALSE(quitting.app.quitFlow().started());
    EXPECT_EQ(quitting.editor->textEdit()->toPlainText(), "   ");
    EXPECT_EQ(
        runAndQuit([&quitting] { findNamed<QPushButton>(quitting.quit(), "Don't Save")->click(); }),
        0);
    EXPECT_EQ(notesInFile(), QStringList());
}

// A termination signal while the session's question is open over a note editor about a person
// (which, unlike the Private Space's, outlives its window's hiding): the program quits, the
// session's end goes on, and the log names the kind of editor whose text was dropped, never the
// text.
TEST_F(QuitQuestionTest, ASignalDuringTheSessionsQuestionQuitsAndTheSessionEnds)
{
    makeLockedVault();
    Quitting quitting(*this, QString());
    CloudPerson ann;
    ann.id = "P1";
    ann.firstName = "Ann";
    auto* editor = new NoteEditorView(quitting.app.mainWindowView().model().store(), ann,
                                      &quitting.app.mainWindow());
    editor->open();
    QTest::keyClicks(findNamed<QWidget>(editor, "Summary"), "Typed at logout");
    QuitQuestion& question = quitting.app.quitQuestion();
    const LogCapture log(QStringLiteral("ringlore.app.warning=true"));
    std::optional<bool> answer;
    EXPECT_EQ(runAndQuit([&] {
                  QTimer::singleShot(0, [&] {
                      EXPECT_TRUE(question.box());
                      quitting.app.quitOnSignal(SIGTERM);
                  });
                  answer = question.askNow();
              }),
              0);
    EXPECT_EQ(answer, std::optional<bool>(true));
    EXPECT_EQ(log.messages("ringlore.app"),
              QStringList{"Quitting on signal 15: text typed in a ringlore::NoteEditorView is not "
                          "saved"});
    // Answered late, the question calls nobody that has gone.
    QMessageBox* box = question.box();
    ASSERT_TRUE(box);
    findNamed<QPushButton>(box, "Cancel")->click();
}

// The window behind a sheet made active (a click in it, the tray's Show, another launch): the
// sheet comes forward with the keys, and the question over it when one is open.
TEST_F(QuitQuestionTest, TheWindowBehindASheetHandsTheKeysOn)
{
    makeLockedVault();
    Quitting quitting(*this, QStringLiteral("Typed"));
    QWidget& window = quitting.app.mainWindow();
    window.activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == quitting.editor; }));

    QMessageBox* box = quitting.quit();
    ASSERT_TRUE(box);
    for (QWidget* behind : {&window, static_cast<QWidget*>(quitting.editor.data())}) {
        behind->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == box; }));
    }
}

// A launch during a quit that waits for another copy's lock asks to be shown: the saving window
// comes forward out of its minimised state, and the main window stays gone.
TEST_F(QuitQuestionTest, ALaunchDuringALongQuitBringsTheSavingWindowForward)
{
    makeLockedVault();
    Quitting quitting(*this, QStringLiteral("Waits for the lock"));
    LockHolder other(QFileInfo(vaultPath()).path());
    ASSERT_TRUE(other.isHolding());
    findNamed<QPushButton>(quitting.editor, "Save")->click();
    EXPECT_EQ(runAndQuit([&] {
                  quitting.app.quitFlow().quit();
                  QWidget* saving = nullptr;
                  ASSERT_TRUE(waitUntil([&saving] {
                      for (QWidget* window : QApplication::topLevelWidgets())
                          if (window->objectName() == "saving" && window->isVisible())
                              saving = window;
                      return saving != nullptr;
                  }));
                  saving->showMinimized();
                  QWidget elsewhere;
                  ASSERT_TRUE(activate(&elsewhere));
                  quitting.app.showMainWindow();
                  EXPECT_FALSE(saving->isMinimized());
                  EXPECT_TRUE(waitUntil([saving] { return saving->isActiveWindow(); }));
                  EXPECT_FALSE(quitting.app.mainWindow().isVisible());
                  other.release();
              }),
              0);
    EXPECT_EQ(notesInFile(), QStringList{"Waits for the lock"});
}
