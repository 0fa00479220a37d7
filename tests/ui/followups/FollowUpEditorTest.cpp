/*
 * Exercises the follow-up editor over a store on the fake backend: when saving is allowed, what a
 * save writes to the commitments collection, how the chosen day survives switching the due date
 * off and on, and that a failed save leaves every input in place. Each case builds a fresh editor
 * for person P1, so no state carries over from one case to the next.
 */
#include "ui/followups/FollowUpEditor.h"

#include "records/StoredDate.h"
#include "ui/common/EditorFixture.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

const QString kCommitments = QStringLiteral("commitments");

// Ordinary, ideographic and no-break spaces count as blank and keep saving off, but a line break
// counts as content.
TEST_F(EditorTest, FollowUpEnableRuleTrimsBlanksButNotLineBreaks)
{
    struct Case {
        QString title;
        bool enabled;
    };
    const Case cases[] = {
        {"", false},
        {" \t ", false},
        {QStringLiteral("\u3000\u00a0"), false}, // spaces of other widths
        {"\n", true},                            // a line break is no blank
        {"  Send the deck ", true},
    };
    for (const Case& c : cases) {
        FollowUpEditor editor(*store, person("P1", "Ann"));
        editor.setTitle(c.title);
        EXPECT_EQ(editor.canSave(), c.enabled) << c.title.toStdString();
    }
}

TEST_F(EditorTest, FollowUpSaveWritesTitleUntrimmedDueDayAndDirection)
{
    // Opened at 15:45 so the default due moment, one day later, shows its time being cut:
    // 2024-05-01 15:45 is written as 2024-05-02T00:00:00.
    const QDateTime opened(QDate(2024, 5, 1), QTime(15, 45), Qt::LocalTime);
    struct Case {
        const char* label;
        bool hasDue;
        std::optional<QDateTime> chosen; // none: the day the sheet started with
        std::optional<QString> direction;
        QJsonValue dueAt; // undefined: no dueAt written
        QString writtenDirection;
    };
    const Case cases[] = {
        {"due off, hidden picker ignored", false, std::nullopt, std::nullopt, QJsonValue::Undefined,
         "mine"},
        {"due on at once: the next day's start", true, std::nullopt, std::nullopt,
         text("2024-05-02T00:00:00"), "mine"},
        {"a chosen day loses its time of day", true,
         QDateTime(QDate(2024, 6, 9), QTime(18, 30), Qt::LocalTime), QStringLiteral("theirs"),
         text("2024-06-09T00:00:00"), "theirs"},
    };
    // For each case the day is chosen before due is switched on, and the direction last.
    for (const Case& c : cases) {
        FollowUpEditor editor(*store, person("P1", "Ann"), opened);
        editor.setTitle(" Call back ");
        if (c.chosen)
            editor.setDueAt(*c.chosen);
        editor.setHasDue(c.hasDue);
        if (c.direction)
            editor.setDirection(*c.direction);
        // Requests before this count belong to earlier cases, so writtenDocument reads only this
        // save's write.
        const int first = backend.requestCount();

        runTask(editor.save());

        const QJsonObject doc = writtenDocument(kCommitments, first);
        // The title keeps its surrounding spaces; trimming only decides whether saving is allowed.
        EXPECT_EQ(doc.value("title"), text(" Call back ")) << c.label;
        EXPECT_EQ(doc.value("dueAt"), c.dueAt) << c.label;
        EXPECT_EQ(doc.value("direction"), text(c.writtenDirection)) << c.label;
        EXPECT_EQ(doc.value("personId"), text("P1")) << c.label;
    }
}

TEST_F(EditorTest, FollowUpKeepsItsDayWhileDueIsOffAndChoices)
{
    const QDateTime opened(QDate(2024, 5, 1), QTime(9, 0), Qt::LocalTime);
    FollowUpEditor editor(*store, person("P1", "Ann"), opened);
    // The default due moment is exactly one day after opening with the time kept: 2024-05-01 09:00
    // gives 2024-05-02 09:00.
    EXPECT_EQ(editor.dueAt(), opened.addSecs(86400));
    editor.setDueAt(QDateTime(QDate(2024, 7, 4), QTime(9, 0), Qt::LocalTime));
    editor.setHasDue(true);
    // Switching due off hides the date but keeps the chosen day; switching it back on returns that
    // day at midnight.
    editor.setHasDue(false);
    EXPECT_FALSE(editor.dueDate());
    editor.setHasDue(true);
    EXPECT_EQ(editor.dueDate(), QDateTime(QDate(2024, 7, 4), QTime(0, 0), Qt::LocalTime));

    EXPECT_EQ(editor.header(), "New follow-up — Ann");
    ASSERT_EQ(FollowUpEditor::directionChoices().size(), 2);
    EXPECT_EQ(FollowUpEditor::directionChoices()[0].label, "I will do it");
    EXPECT_EQ(FollowUpEditor::directionChoices()[0].value, "mine");
    EXPECT_EQ(FollowUpEditor::directionChoices()[1].label, "Waiting for them");
    EXPECT_EQ(FollowUpEditor::directionChoices()[1].value, "theirs");
}

TEST_F(EditorTest, FollowUpFailureKeepsEveryInput)
{
    const QDateTime opened(QDate(2024, 5, 1), QTime(9, 0), Qt::LocalTime);
    FollowUpEditor editor(*store, person("P1", "Ann"), opened);
    editor.setTitle("Call back");
    editor.setHasDue(true);
    editor.setDirection("theirs");
    // The save's request gets a 503 from the fake backend, so the store write fails.
    failNextRequest(503);
    runTask(editor.save());
    EXPECT_TRUE(editor.error());
    EXPECT_EQ(editor.title(), "Call back");
    EXPECT_TRUE(editor.hasDue());
    // The due moment is still the default one day after opening, not cleared by the failure.
    EXPECT_EQ(editor.dueAt(), opened.addSecs(86400));
    EXPECT_EQ(editor.direction(), "theirs");
    // Saving stays allowed, so the user can try again with the same inputs.
    EXPECT_TRUE(editor.canSave());
}

} // namespace
} // namespace ringlore::test
