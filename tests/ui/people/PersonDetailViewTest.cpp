/*
 * Checks the person screen as real widgets: the header, the sections, the note and follow-up rows,
 * and the two add buttons. Each test builds a PersonDetailView over the fixture's store and a
 * person copy, shows it, and finds widgets by text, type or accessible name. The view takes the
 * person's own details from the copy it was given and its records from the store. A reload
 * refreshes only the records.
 */
#include "ui/people/PersonDetailView.h"

#include "support/WidgetLookup.h"
#include "ui/common/DetailRows.h"
#include "ui/common/DetailViewFixture.h"
#include "ui/followups/FollowUpEditorView.h"
#include "ui/notes/NoteEditorView.h"
#include "widgets/InitialsBadge.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

TEST_F(DetailViewTest, PersonScreenShowsTheCopyAndTheStoresRecords)
{
    // The counts expected below assume seedRecords gives Ann two notes, "Lunch" and "A letter",
    // and one open follow-up.
    seedRecords();
    PersonDetailView view(*store, ann());
    view.resize(700, 800);
    view.show();

    // The initials badge is announced by the full name.
    EXPECT_EQ(view.findChild<InitialsBadge*>()->accessibleName(), "Ann Lee");
    for (const char* shown :
         {"Ann Lee", "Architect · Acme", "Phones", "+1 555 0100", "(mobile)", "+1 555 0199",
          "Emails", "ann@example.org", "About", "Met at the fair.", "Notes (2)", "Follow-ups (1)"})
        EXPECT_TRUE(showsText(&view, shown)) << shown;
    // Rows are listed in the order they are shown.
    EXPECT_EQ(names<NoteRowButton>(&view), (QStringList{"Lunch", "A letter"}));
    EXPECT_EQ(names<FollowUpRowView>(&view), QStringList{"Send the deck"});
    EXPECT_TRUE(findNamed<QPushButton>(&view, "Add Note")->isEnabled());
    EXPECT_TRUE(findNamed<QPushButton>(&view, "Add Follow-up")->isEnabled());
    // Every control on the screen has an accessible name.
    EXPECT_EQ(unnamedControls(&view), QStringList());

    // A reload brings the records along; the person's own details stay as opened.
    put("interactions", "N3", {{"personId", text("P1")}, {"summary", text("Later")}});
    // Renames P1 in the store. The view keeps the copy it opened with, so "Renamed" never shows.
    put("people", "P1", personDocument("Renamed"));
    runTask(store->reload());
    // The rows may refresh after reload returns, so the check polls.
    EXPECT_TRUE(waitUntil([&] { return showsText(&view, "Notes (3)"); }));
    EXPECT_TRUE(showsText(&view, "Ann Lee"));
    EXPECT_FALSE(showsText(&view, "Renamed"));
}

TEST_F(DetailViewTest, PersonScreenLeavesOutEmptySections)
{
    // Only an id and a company are set. The role line is then "Acme" alone, and every empty
    // section is left out.
    CloudPerson bare;
    bare.id = "P2";
    bare.company = "Acme";
    PersonDetailView view(*store, bare);
    view.show();
    for (const char* absent : {"Phones", "Emails", "About", "Architect · Acme"})
        EXPECT_FALSE(showsText(&view, absent)) << absent;
    EXPECT_TRUE(showsText(&view, "Acme"));
    EXPECT_TRUE(view.findChildren<NoteRowButton*>().isEmpty());
    EXPECT_TRUE(view.findChildren<FollowUpRowView*>().isEmpty());
}

TEST_F(DetailViewTest, ANoteRowAsksForItsNoteAndTheButtonsOpenTheirSheets)
{
    seedRecords();
    QWidget window;
    // The view sits inside a window, which the add buttons' editors open as window-modal sheets
    // of.
    auto* view = new PersonDetailView(*store, ann(), &window);
    window.resize(700, 800);
    window.show();
    std::vector<CloudInteraction> chosen;
    QObject::connect(view, &PersonDetailView::noteChosen,
                     [&](const CloudInteraction& note) { chosen.push_back(note); });
    // The second row is Ann's second note, so the signal carries N2.
    QTest::mouseClick(view->findChildren<NoteRowButton*>().at(1), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].id, "N2");

    findNamed<QPushButton>(view, "Add Note")->click();
    auto* note = view->findChild<NoteEditorView*>();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(showsText(note, "New note — Ann Lee"));
    // Closes the note editor before opening the follow-up editor.
    note->reject();

    findNamed<QPushButton>(view, "Add Follow-up")->click();
    auto* followUp = view->findChild<FollowUpEditorView*>();
    ASSERT_TRUE(followUp);
    EXPECT_TRUE(showsText(followUp, "New follow-up — Ann Lee"));
}

} // namespace
} // namespace ringlore::test
