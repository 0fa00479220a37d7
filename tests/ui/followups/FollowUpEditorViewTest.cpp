/*
 * Drives the follow-up sheet through its widgets: typing a title, ticking the due checkbox to
 * reveal the date picker, picking a day and a direction, then saving and reading back the
 * commitment the fake backend received.
 */
#include "ui/followups/FollowUpEditorView.h"

#include "support/WidgetLookup.h"
#include "ui/common/EditorSheetFixture.h"
#include "ui/followups/FollowUpEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

TEST_F(EditorSheetTest, FollowUpSheetShowsTheDayOnlyWhileDueIsOn)
{
    auto* view = new FollowUpEditorView(*store, person("P1", "Ann"), &window);
    FollowUpEditor& editor = view->editor();
    QPointer<QDialog> sheet = opened(view);
    QTest::keyClicks(findNamed<QLineEdit>(sheet, "What needs to happen?"), "Send it");
    auto* dueDay = sheet->findChild<QDateEdit*>();
    EXPECT_FALSE(dueDay->isVisibleTo(sheet));
    findNamed<QCheckBox>(sheet, "Due date")->click();
    EXPECT_TRUE(dueDay->isVisibleTo(sheet));
    // The picker starts on the editor's default due moment, shown as a local date.
    EXPECT_EQ(dueDay->date(), editor.dueAt().toLocalTime().date());
    dueDay->setDate(QDate(2031, 2, 3));
    auto* direction = findNamed<QComboBox>(sheet, "Direction");
    EXPECT_EQ(direction->currentText(), "I will do it");
    direction->setCurrentIndex(direction->findText("Waiting for them"));

    // Requests before this count are not part of the save.
    const int first = backend.requestCount();
    findNamed<QPushButton>(sheet, "Save")->click();
    ASSERT_TRUE(closed(sheet));
    const QJsonObject doc = writtenDocument("commitments", first);
    // Only the day from the picker is written, at midnight, with the chosen direction's stored
    // value.
    EXPECT_EQ(doc.value("dueAt"), text("2031-02-03T00:00:00"));
    EXPECT_EQ(doc.value("direction"), text("theirs"));
}

} // namespace
} // namespace ringlore::test
