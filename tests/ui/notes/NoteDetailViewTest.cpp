/*
 * Checks that the note detail screen shows the note's fields and follows changes to the person in
 * the store. Renaming the person makes the device contact name Ann Lee differ from the shown name,
 * so the Matched as row appears once the view has caught up with the reload.
 */
#include "ui/notes/NoteDetailView.h"

#include "support/WidgetLookup.h"
#include "ui/common/DetailViewFixture.h"

#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

TEST_F(DetailViewTest, NoteScreenFollowsThePersonsNameInTheStore)
{
    put("people", "P1", personDocument("Ann Lee"));
    runTask(store->reload());
    CloudInteraction note;
    note.personId = "P1";
    note.channel = "phone";
    note.phoneNumber = "+1 555 0100";
    note.deviceContactName = "Ann Lee";
    note.summary = "Talked";
    NoteDetailView view(*store, note);
    view.show();

    EXPECT_EQ(view.windowTitle(), "Note");
    for (const char* shown :
         {"Note", "Ann Lee", "When", "—", "Type", "Phone", "Number", "+1 555 0100", "Talked"})
        EXPECT_TRUE(showsText(&view, shown)) << shown;
    EXPECT_FALSE(showsText(&view, "Matched as"));

    put("people", "P1", personDocument("Ann Lee-Smith"));
    runTask(store->reload());
    EXPECT_TRUE(showsText(&view, "Ann Lee-Smith"));
    // The new row is waited for, since it may appear after the renamed header.
    EXPECT_TRUE(waitUntil([&] { return showsText(&view, "Matched as"); }));
}

TEST_F(DetailViewTest, NoteScreenWithoutTextSaysSo)
{
    // An empty note has no person, date, summary or source note.
    NoteDetailView view(*store, CloudInteraction{});
    view.show();
    EXPECT_TRUE(showsText(&view, "No text content for this entry."));
    EXPECT_TRUE(showsText(&view, "—")); // no person, no date
    EXPECT_TRUE(showsText(&view, "Note"));
}

} // namespace
} // namespace ringlore::test
