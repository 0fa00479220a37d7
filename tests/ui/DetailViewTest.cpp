/*
 * Tests the person and note detail screens over the fixture's store: records are put into the fake
 * backend, the store is reloaded, and the view's shown texts, named row widgets and buttons are
 * checked. The person screen shows the person as it was passed in, while its notes and open
 * follow-ups come from the store and follow its reloads; the note screen follows the person's name
 * in the store.
 */
#include "EditorFixture.h"
#include "NamedControls.h"
#include "WidgetLookup.h"
#include "ui/common/DetailRows.h"
#include "ui/followups/FollowUpEditorView.h"
#include "ui/notes/NoteDetailView.h"
#include "ui/notes/NoteEditorView.h"
#include "ui/people/PersonDetailView.h"
#include "widgets/InitialsBadge.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

class DetailViewTest : public EditorFixture {
protected:
    // A person with every section filled: two phones, one of them unlabelled, an email and notes.
    static CloudPerson ann()
    {
        CloudPerson p;
        p.id = "P1";
        p.firstName = "Ann";
        p.lastName = "Lee";
        p.jobTitle = "Architect";
        p.company = "Acme";
        p.phones = {{"+1 555 0100", QStringLiteral("mobile")}, {"+1 555 0199", std::nullopt}};
        p.emails = {{"ann@example.org", std::nullopt}};
        p.notes = "Met at the fair.";
        return p;
    }

    // Two notes and two follow-ups for P1, one of them done; the reload lets the store hold them
    // before any view is built.
    void seedRecords()
    {
        put("interactions", "N1",
            {{"personId", text("P1")},
             {"summary", text("Lunch")},
             {"occurredAt", text("2024-04-30T12:00:00.000Z")}});
        // A note with no summary, shown by its source note's text.
        put("interactions", "N2", {{"personId", text("P1")}, {"sourceNote", text("A letter")}});
        put("commitments", "F1",
            {{"personId", text("P1")}, {"title", text("Send the deck")}, {"status", text("open")}});
        put("commitments", "F2",
            {{"personId", text("P1")}, {"title", text("Old")}, {"status", text("done")}});
        runTask(store->reload());
    }

    // The accessible names of all widgets of type W under root, in the order findChildren gives
    // them.
    template <typename W> static QStringList names(QWidget* root)
    {
        QStringList found;
        for (W* w : root->findChildren<W*>())
            found << w->accessibleName();
        return found;
    }
};

TEST_F(DetailViewTest, PersonScreenShowsTheCopyAndTheStoresRecords)
{
    seedRecords();
    PersonDetailView view(*store, ann());
    view.resize(700, 800);
    view.show();

    EXPECT_EQ(view.findChild<InitialsBadge*>()->accessibleName(), "Ann Lee");
    // The title joins job and company with a dot and the phone's label is shown in brackets; the
    // counts show two notes but one follow-up, since the done one is left out.
    for (const char* shown :
         {"Ann Lee", "Architect · Acme", "Phones", "+1 555 0100", "(mobile)", "+1 555 0199",
          "Emails", "ann@example.org", "About", "Met at the fair.", "Notes (2)", "Follow-ups (1)"})
        EXPECT_TRUE(showsText(&view, shown)) << shown;
    // A row is named by its summary or, lacking one, by its source note.
    EXPECT_EQ(names<NoteRowButton>(&view), (QStringList{"Lunch", "A letter"}));
    EXPECT_EQ(names<FollowUpRowView>(&view), QStringList{"Send the deck"});
    EXPECT_TRUE(findNamed<QPushButton>(&view, "Add Note")->isEnabled());
    EXPECT_TRUE(findNamed<QPushButton>(&view, "Add Follow-up")->isEnabled());
    // Every control on the screen carries an accessible name.
    EXPECT_EQ(unnamedControls(&view), QStringList());

    // A reload brings the records along; the person's own details stay as opened.
    put("interactions", "N3", {{"personId", text("P1")}, {"summary", text("Later")}});
    put("people", "P1", personDocument("Renamed"));
    runTask(store->reload());
    EXPECT_TRUE(waitUntil([&] { return showsText(&view, "Notes (3)"); }));
    EXPECT_TRUE(showsText(&view, "Ann Lee"));
    EXPECT_FALSE(showsText(&view, "Renamed"));
}

TEST_F(DetailViewTest, PersonScreenLeavesOutEmptySections)
{
    CloudPerson bare;
    bare.id = "P2";
    bare.company = "Acme";
    PersonDetailView view(*store, bare);
    view.show();
    // Without a job title, the company stands alone with no separator.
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
    // Parented to a window, so that the editor sheets have a window to be modal to.
    auto* view = new PersonDetailView(*store, ann(), &window);
    window.resize(700, 800);
    window.show();
    std::vector<CloudInteraction> chosen;
    QObject::connect(view, &PersonDetailView::noteChosen,
                     [&](const CloudInteraction& note) { chosen.push_back(note); });
    // The second row is N2, the note with only a source note.
    QTest::mouseClick(view->findChildren<NoteRowButton*>().at(1), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].id, "N2");

    findNamed<QPushButton>(view, "Add Note")->click();
    auto* note = view->findChild<NoteEditorView*>();
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(showsText(note, "New note — Ann Lee"));
    // The note sheet is closed before the follow-up one is opened.
    note->reject();

    findNamed<QPushButton>(view, "Add Follow-up")->click();
    auto* followUp = view->findChild<FollowUpEditorView*>();
    ASSERT_TRUE(followUp);
    EXPECT_TRUE(showsText(followUp, "New follow-up — Ann Lee"));
}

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
    // The store's name and the device contact's name are the same, so nothing is said of a match.
    EXPECT_FALSE(showsText(&view, "Matched as"));

    put("people", "P1", personDocument("Ann Lee-Smith"));
    runTask(store->reload());
    EXPECT_TRUE(showsText(&view, "Ann Lee-Smith"));
    // Once the store's name differs from the device contact's, the match line appears.
    EXPECT_TRUE(waitUntil([&] { return showsText(&view, "Matched as"); }));
}

TEST_F(DetailViewTest, NoteScreenWithoutTextSaysSo)
{
    NoteDetailView view(*store, CloudInteraction{});
    view.show();
    EXPECT_TRUE(showsText(&view, "No text content for this entry."));
    EXPECT_TRUE(showsText(&view, "—")); // no person, no date
    EXPECT_TRUE(showsText(&view, "Note"));
}

} // namespace
} // namespace ringlore::test
