/*
 * Drives the note editor directly, without widgets, to test the save sequence shared through
 * EditorForm. It covers when Save is enabled and which fields a save writes. It also checks that
 * dismissRequested is sent while saving() is still true. On failure, the error appears, the input
 * is kept, and a retry clears the error. A second save during a running one writes nothing, and a
 * save still completes after its editor is destroyed.
 */
#include "ui/common/EditorFixture.h"
#include "ui/notes/NoteEditor.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

const QString kInteractions = QStringLiteral("interactions");

// ---- the shared save sequence, through the note editor ----

TEST_F(EditorTest, NoteEnableRuleUsesTheTextsAsTyped)
{
    struct Case {
        QString summary;
        QString sourceNote;
        bool enabled;
    };
    // Only the case with both fields empty is disabled; whitespace alone counts as text.
    const Case cases[] = {
        {"", "", false},   {" ", "", true},     {"\n", "", true},
        {"", "src", true}, {"Hi", "src", true}, {"", "\t", true},
    };
    for (const Case& c : cases) {
        // A fresh editor for each case, so the cases share no state.
        NoteEditor editor(*store, person("P1", "Ann"));
        editor.setSummary(c.summary);
        editor.setSourceNote(c.sourceNote);
        EXPECT_EQ(editor.canSave(), c.enabled) << (c.summary + "|" + c.sourceNote).toStdString();
    }
}

TEST_F(EditorTest, NoteSaveWritesTheFieldsAsTypedThenDismissesBeforeSavingEnds)
{
    struct Case {
        QString summary;
        QString sourceNote;
        std::optional<QString> channel; // none: the picker left alone
    };
    const Case cases[] = {
        {" Talked \n about it\t", "", std::nullopt},
        {"", "  from a letter ", QStringLiteral("inPerson")},
    };
    for (const Case& c : cases) {
        NoteEditor editor(*store, person("P1", "Ann"));
        editor.setSummary(c.summary);
        editor.setSourceNote(c.sourceNote);
        if (c.channel)
            editor.setChannel(*c.channel);
        std::vector<bool> savingAtDismiss;
        // Records saving() each time dismissal is requested.
        QObject::connect(&editor, &EditorForm::dismissRequested,
                         [&] { savingAtDismiss.push_back(editor.saving()); });
        const int first = backend.requestCount();

        runTask(editor.save());

        const QJsonObject doc = writtenDocument(kInteractions, first);
        EXPECT_EQ(doc.value("personId"), text("P1"));
        EXPECT_EQ(doc.value("summary"), text(c.summary));
        EXPECT_EQ(doc.value("sourceNote"), text(c.sourceNote));
        // When the picker is left alone, the channel written is "other".
        EXPECT_EQ(doc.value("channel"), text(c.channel.value_or("other")));
        // Exactly one dismissal, requested while the save was still running.
        EXPECT_EQ(savingAtDismiss, std::vector<bool>{true});
        EXPECT_FALSE(editor.saving());
        EXPECT_FALSE(editor.error());
    }
    EXPECT_EQ(store->interactions().size(), 2u); // each save reloaded the store
}

TEST_F(EditorTest, NoteChoicesAndHeader)
{
    QStringList labels, values;
    // The labels and values pair up by position; the first choice, "Note", is the "other" channel
    // used by default.
    for (const EditorForm::Choice& choice : NoteEditor::channelChoices()) {
        labels << choice.label;
        values << choice.value;
    }
    EXPECT_EQ(labels,
              (QStringList{"Note", "In person", "Phone", "Video", "Email", "Text", "Event"}));
    EXPECT_EQ(values,
              (QStringList{"other", "inPerson", "phone", "video", "email", "text", "event"}));
    // The header joins "New note — " with the person's preferred name.
    EXPECT_EQ(NoteEditor(*store, person("P1", "Ann Lee")).header(), "New note — Ann Lee");
}

TEST_F(EditorTest, AFailureShowsTheErrorKeepsTheInputAndSaveCanBePressedAgain)
{
    NoteEditor editor(*store, person("P1", "Ann"));
    editor.setSummary("Talked");
    editor.setChannel("video");
    int dismissals = 0;
    QObject::connect(&editor, &EditorForm::dismissRequested, [&] { ++dismissals; });

    failNextRequest(403, errorBody("nope"));
    runTask(editor.save());
    // A 403 with the body "nope" becomes this error text.
    EXPECT_EQ(editor.error(), "Access denied: nope");
    EXPECT_FALSE(editor.saving());
    EXPECT_TRUE(editor.canSave());
    // The typed summary and chosen channel survive the failure, so pressing Save again sends the
    // same input.
    EXPECT_EQ(editor.summary(), "Talked");
    EXPECT_EQ(editor.channel(), "video");
    EXPECT_EQ(dismissals, 0);
    EXPECT_TRUE(store->interactions().empty());

    // Pressed again: the old error is gone while the new save runs.
    holdNextRequest();
    // The task is kept unfinished so the editor can be inspected while its request is held.
    QCoro::Task<void> retry = editor.save();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    EXPECT_FALSE(editor.error());
    EXPECT_TRUE(editor.saving());
    EXPECT_FALSE(editor.canSave()); // no second save while one runs
    backend.releaseHeld();
    runTask(std::move(retry));
    // The successful retry dismisses once, and its cleared error stays cleared.
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(editor.error());
}

TEST_F(EditorTest, ASecondSaveWhileOneRunsWritesNothing)
{
    NoteEditor editor(*store, person("P1", "Ann"));
    editor.setSummary("Once");
    holdNextRequest();
    const int first = backend.requestCount();
    QCoro::Task<void> running = editor.save();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    // The second save finishes at once while the first is still held.
    runTask(editor.save());
    backend.releaseHeld();
    runTask(std::move(running));
    EXPECT_EQ(writesFrom(first).size(), 1u);
}

// The sheet closed (Cancel) while its write was on the way: the write and its reload still
// happen, and nothing of the closed sheet is touched (the sanitizer build would see it).
TEST_F(EditorTest, ASaveOutlivesItsClosedSheetAndStillReloads)
{
    // Held by unique_ptr so the editor can be destroyed while its save waits.
    auto editor = std::make_unique<NoteEditor>(*store, person("P1", "Ann"));
    editor->setSummary("Written after Cancel");
    holdNextRequest();
    QCoro::Task<void> running = editor->save();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));

    // Destroys the editor while its request is still held.
    editor.reset();
    backend.releaseHeld();
    // The save resumes after its editor is gone and still writes and reloads.
    runTask(std::move(running));

    ASSERT_EQ(store->interactions().size(), 1u);
    EXPECT_EQ(store->interactions()[0].summary, "Written after Cancel");
}

TEST_F(EditorTest, AFailedSaveOutlivesItsClosedSheetQuietly)
{
    auto editor = std::make_unique<NoteEditor>(*store, person("P1", "Ann"));
    editor->setSummary("Lost");
    // A 500 answer that is also held, so the failure arrives only after the editor is destroyed.
    backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(500).holding());
    QCoro::Task<void> running = editor->save();
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    editor.reset();
    backend.releaseHeld();
    // The failure has no editor left to report to and must end without an exception.
    EXPECT_NO_THROW(runTask(std::move(running)));
    EXPECT_FALSE(store->loadedAt()); // a failed write does not reload
}

} // namespace
} // namespace ringlore::test
