/*
 * Fills the note sheet through its widgets and checks the interaction it saves: the Type box
 * starts at Note, a chosen label is written as its lowercase channel, and a summary left untouched
 * is written as an empty string.
 */
#include "ui/notes/NoteEditorView.h"

#include "support/WidgetLookup.h"
#include "ui/common/EditorSheetFixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

TEST_F(EditorSheetTest, NoteSheetWritesTheChosenType)
{
    QPointer<QDialog> sheet = opened(new NoteEditorView(*store, person("P1", "Ann"), &window));
    auto* type = findNamed<QComboBox>(sheet, "Type");
    EXPECT_EQ(type->currentText(), "Note");
    type->setCurrentIndex(type->findText("Video"));
    QTest::keyClicks(findNamed<QPlainTextEdit>(sheet, "Source note (optional)"), "from a letter");
    // Requests before this count are not part of the save.
    const int first = backend.requestCount();
    findNamed<QPushButton>(sheet, "Save")->click();
    ASSERT_TRUE(closed(sheet));
    const QJsonObject doc = writtenDocument("interactions", first);
    EXPECT_EQ(doc.value("channel"), text("video"));
    EXPECT_EQ(doc.value("summary"), text(""));
    EXPECT_EQ(doc.value("sourceNote"), text("from a letter"));
}

} // namespace
} // namespace ringlore::test
