/*
 * Drives the note, follow-up and call editor sheets through keys and clicks over a shown window.
 * Each test notes the backend's request count before acting, then inspects only the PATCH writes
 * made from that point on. Held and failed requests let a test look at a sheet in the middle of a
 * save or after an error. Also covered are the key handling, the growth of the summary field, the
 * error line, modality, width, accessible naming and the tracking of unsaved text.
 */
#include "support/CallRows.h"
#include "support/WidgetLookup.h"
#include "ui/call_list/CallEditorView.h"
#include "ui/common/EditorSheetFixture.h"
#include "ui/followups/FollowUpEditorView.h"
#include "ui/notes/NoteEditor.h"
#include "ui/notes/NoteEditorView.h"
#include "widgets/ViewStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

// The sheet's error line, shown or not.
QLabel* errorLine(QDialog* sheet)
{
    // Finds the error line by its accessible name rather than by its visibility, since it exists
    // while hidden. Returns null when absent, which the caller asserts against.
    for (QLabel* label : sheet->findChildren<QLabel*>()) {
        if (label->accessibleName() == "Error")
            return label;
    }
    return nullptr;
}

TEST_F(EditorSheetTest, ReturnInsertsALineAndCtrlReturnSaves)
{
    QPointer<QDialog> sheet = opened(new NoteEditorView(*store, person("P1", "Ann"), &window));
    auto* summary = findNamed<QPlainTextEdit>(sheet, "Summary");
    QPushButton* save = findNamed<QPushButton>(sheet, "Save");
    // The summary is empty, so Save starts disabled.
    EXPECT_FALSE(save->isEnabled());
    const int first = backend.requestCount();
    QTest::keyClick(summary, Qt::Key_Return, Qt::ControlModifier); // disabled: nothing
    // Clears anything the ignored Ctrl+Return may have typed, so the text comparison starts from
    // an empty field.
    QTest::keyClick(summary, Qt::Key_Backspace);

    QTest::keyClicks(summary, "one");
    // A plain Return goes into the field as a newline and does not save.
    QTest::keyClick(summary, Qt::Key_Return);
    QTest::keyClicks(summary, "two");
    EXPECT_EQ(summary->toPlainText(), "one\ntwo");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(sheet.isNull());
    // Typing alone writes nothing; the sheet stays open until a save.
    EXPECT_TRUE(writesFrom(first).empty());

    QTest::keyClick(summary, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(closed(sheet));
    // The newline the user typed is stored as is.
    EXPECT_EQ(writtenDocument("interactions", first).value("summary"), text("one\ntwo"));
    EXPECT_EQ(store->interactions().size(), 1u);
}

TEST_F(EditorSheetTest, TheSummaryGrowsFromThreeToSixLines)
{
    QPointer<QDialog> sheet = opened(new NoteEditorView(*store, person("P1", "Ann"), &window));
    auto* summary = findNamed<QPlainTextEdit>(sheet, "Summary");
    // Replaces the summary with the given number of lines and returns the resulting field height.
    const auto heightWithLines = [&](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("line %1").arg(i);
        summary->setPlainText(text.join(u'\n'));
        return summary->height();
    };
    const int three = heightWithLines(3);
    const int four = heightWithLines(4);
    const int six = heightWithLines(6);
    EXPECT_GT(four, three);
    // Each line added between three and six adds the same height. For example, if four lines stand
    // 18 pixels above three, six stand 54 above.
    EXPECT_EQ(six - three, 3 * (four - three));
    EXPECT_EQ(summary->verticalScrollBar()->maximum(), 0); // six lines fit without scrolling
    // Below three lines and above six, the height is clamped, and past six the field scrolls
    // instead.
    EXPECT_EQ(heightWithLines(1), three);
    EXPECT_EQ(heightWithLines(9), six);
    EXPECT_GT(summary->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(sheet->height(), sheet->sizeHint().height()); // the sheet follows its fields
}

TEST_F(EditorSheetTest, ReturnInAOneLineFieldSavesOnlyWhenSaveIsEnabled)
{
    QPointer<QDialog> sheet = opened(new FollowUpEditorView(*store, person("P1", "Ann"), &window));
    auto* title = findNamed<QLineEdit>(sheet, "What needs to happen?");
    const int first = backend.requestCount();
    // Two spaces leave Save disabled here, unlike a note summary, so Return writes nothing.
    QTest::keyClicks(title, "  ");
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_FALSE(sheet.isNull());
    EXPECT_TRUE(writesFrom(first).empty());

    QTest::keyClicks(title, "Call back");
    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_TRUE(closed(sheet));
    // The title keeps the leading spaces as typed.
    EXPECT_EQ(writtenDocument("commitments", first).value("title"), text("  Call back"));
}

// Return on a button the user moved to presses that button, not the default one.
TEST_F(EditorSheetTest, ReturnOnAFocusedCancelCancels)
{
    QPointer<QDialog> sheet = opened(new FollowUpEditorView(*store, person("P1", "Ann"), &window));
    QTest::keyClicks(findNamed<QLineEdit>(sheet, "What needs to happen?"), "Call back");
    const int first = backend.requestCount();
    QPushButton* cancel = findNamed<QPushButton>(sheet, "Cancel");
    // The focus is moved the way Tab would move it.
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    ASSERT_TRUE(closed(sheet));
    EXPECT_TRUE(writesFrom(first).empty());
}

// The error shows in red; pressing Save again hides it while the new save runs, which
// reads "Saving…" and cannot be pressed; Cancel stays available.
TEST_F(EditorSheetTest, ErrorLineAndSaveButtonThroughAFailureAndARetry)
{
    QPointer<QDialog> sheet = opened(new NoteEditorView(*store, person("P1", "Ann"), &window));
    QTest::keyClicks(findNamed<QPlainTextEdit>(sheet, "Summary"), "Talked");
    QPushButton* save = findNamed<QPushButton>(sheet, "Save");
    auto* error = errorLine(sheet);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isVisibleTo(sheet));

    // A 403 answer with the body "nope" turns into the text "Access denied: nope".
    failNextRequest(403, errorBody("nope"));
    save->click();
    ASSERT_TRUE(waitUntil([&] { return error->isVisibleTo(sheet); }));
    EXPECT_EQ(error->text(), "Access denied: nope");
    // Plain text, so the server's message is never read as markup.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->palette().color(QPalette::WindowText),
              ViewStyle::textColor(ViewStyle::TextRole::error, QApplication::palette()));
    EXPECT_EQ(save->text(), "Save");
    EXPECT_TRUE(save->isEnabled());

    // The retry's answer is held, which lets the in-save state be checked.
    holdNextRequest();
    save->click();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    EXPECT_FALSE(error->isVisibleTo(sheet));
    EXPECT_EQ(save->text(), "Saving…");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(findNamed<QPushButton>(sheet, "Cancel")->isEnabled());
    EXPECT_FALSE(sheet.isNull());

    // Once the held request is answered successfully, the sheet closes by itself.
    backend.releaseHeld();
    ASSERT_TRUE(closed(sheet));
}

TEST_F(EditorSheetTest, CancelDuringASaveClosesAtOnceAndTheSaveStillLands)
{
    QPointer<QDialog> sheet = opened(new NoteEditorView(*store, person("P1", "Ann"), &window));
    QTest::keyClicks(findNamed<QPlainTextEdit>(sheet, "Summary"), "After Cancel");
    int finished = 0;
    // Counts finished signals, to show that Cancel closes the sheet only once.
    QObject::connect(sheet, &QDialog::finished, [&] { ++finished; });
    holdNextRequest();
    findNamed<QPushButton>(sheet, "Save")->click();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));

    findNamed<QPushButton>(sheet, "Cancel")->click();
    // The dialog has finished while the save's request is still held.
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(closed(sheet));
    backend.releaseHeld();
    // The write lands in the store after the sheet is gone.
    ASSERT_TRUE(waitUntil([&] { return store->interactions().size() == 1; }));
    EXPECT_EQ(store->interactions()[0].summary, "After Cancel");
}

TEST_F(EditorSheetTest, SheetsAreWindowModalOfTheirWidthAndEveryControlIsNamed)
{
    // The address appears in the call sheet's header.
    const RawCallRow call = CallRowBuilder().id("C1").address("+1 555 0100");
    struct Case {
        QDialog* sheet;
        int width;
        QString header;
    };
    const Case cases[] = {
        {new NoteEditorView(*store, person("P1", "Ann"), &window), 420, "New note — Ann"},
        {new FollowUpEditorView(*store, person("P1", "Ann"), &window), 420, "New follow-up — Ann"},
        {new CallEditorView(*store, call, std::nullopt, &window), 460,
         "Incoming call · +1 555 0100"},
    };
    for (const Case& c : cases) {
        QPointer<QDialog> sheet = opened(c.sheet);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal) << c.header.toStdString();
        EXPECT_EQ(sheet->width(), c.width) << c.header.toStdString();
        EXPECT_TRUE(showsText(sheet, c.header)) << c.header.toStdString();
        // Lists every control that lacks an accessible name; the list must be empty.
        EXPECT_EQ(unnamedControls(sheet), QStringList()) << c.header.toStdString();
        // Save is the default button, which is what Return presses when no other button has focus.
        EXPECT_TRUE(findNamed<QPushButton>(sheet, "Save")->isDefault());
        QTest::keyClick(sheet, Qt::Key_Escape); // the system's dismissal, as Cancel
        EXPECT_TRUE(closed(sheet)) << c.header.toStdString();
    }
}

// Quitting asks about text typed into a sheet's fields of free text, and nothing else: not a
// search, and not text typed back to what the field opened with. An empty editor says why it
// would not save.
TEST_F(EditorSheetTest, EachEditorKnowsTheTextTypedAndNotSaved)
{
    const RawCallRow call = CallRowBuilder().id("C1").address("+1 555 0100");
    struct Case {
        // The common sheet type that answers holdsUnsavedText and saveRefusal for all three
        // editors.
        Sheet* sheet;
        QStringList freeText;
        QString search;
        QString refusal; // as the editor opens, empty
    };
    const Case cases[] = {
        {new NoteEditorView(*store, person("P1", "Ann"), &window),
         {"Summary", "Source note (optional)"},
         {},
         "A note needs a summary or a source note."},
        {new FollowUpEditorView(*store, person("P1", "Ann"), &window),
         {"What needs to happen?"},
         {},
         "A follow-up needs a title."},
        {new CallEditorView(*store, call, std::nullopt, &window),
         {"Note about this call"},
         "Search person",
         "A call needs a person or a note to be saved."},
    };
    for (const Case& c : cases) {
        QPointer<Sheet> sheet = opened(c.sheet);
        EXPECT_FALSE(sheet->holdsUnsavedText());
        // No refusal counts as the empty string, so it compares against the expected text.
        EXPECT_EQ(sheet->saveRefusal().value_or(QString()), c.refusal);
        for (const QString& name : c.freeText) {
            QWidget* field = findNamed<QWidget>(sheet, name);
            // One typed character counts as unsaved text and removes the refusal.
            QTest::keyClicks(field, "x");
            EXPECT_TRUE(sheet->holdsUnsavedText()) << name.toStdString();
            EXPECT_FALSE(sheet->saveRefusal()) << name.toStdString();
            // Deleting the character brings the field back to its opening text, so nothing counts
            // as unsaved.
            QTest::keyClick(field, Qt::Key_Backspace);
            EXPECT_FALSE(sheet->holdsUnsavedText()) << name.toStdString();
        }
        // Only the call sheet has a search field, and typing in it is not unsaved text.
        if (!c.search.isEmpty()) {
            QTest::keyClicks(findNamed<QWidget>(sheet, c.search), "Bo");
            EXPECT_FALSE(sheet->holdsUnsavedText());
        }
        sheet->reject();
        // The sheet is closed through the common type, and closed takes a QDialog pointer.
        EXPECT_TRUE(closed(QPointer<QDialog>(sheet.data())));
    }
}

} // namespace
} // namespace ringlore::test
