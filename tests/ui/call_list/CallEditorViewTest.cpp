/*
 * Exercises the call editor sheet as widgets. A CallEditorView is opened over the fixture window,
 * and its person list, search field, note box and Save button are found by accessible name. The
 * fixture stores three people and a document for call KNOWN. Choices in the list are read back
 * through the view's CallEditor, and a Save click is expected to write and close the sheet.
 */
#include "ui/call_list/CallEditorView.h"

#include "support/CallRows.h"
#include "support/WidgetLookup.h"
#include "ui/call_list/CallEditor.h"
#include "ui/common/EditorSheetFixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

class CallEditorSheetTest : public EditorSheetTest {
protected:
    void SetUp() override
    {
        EditorSheetTest::SetUp();
        put("people", "P-ann", personDocument("Ann Lee", "+44 20 7946 0958"));
        put("people", "P-bob", personDocument("Bob", "(415) 555-0100"));
        put("people", "P-jo", personDocument("Joanna"));
        put("interactions", "mac_KNOWN",
            {{"personId", text("P-jo")}, {"summary", text("About the lease")}});
        runTask(store->reload());
    }

    // Renders each top-level row as name, then |, then phone, so a person without a phone ends in
    // a bare |.
    static QStringList rows(QTreeWidget* list)
    {
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            shown << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
        return shown;
    }

    // Every call uses P-bob's number and 75 seconds; only the id decides whether a stored document
    // exists.
    static RawCallRow call(const QString& uniqueID)
    {
        return CallRowBuilder().id(uniqueID).address("(415) 555-0100").duration(75);
    }
};

// The stored document names P-jo, which becomes the current row instead of the suggested P-bob.
// The list starts with a No person row, then people by name.
TEST_F(CallEditorSheetTest, OpensPrefilledFromTheCallsDocument)
{
    QPointer<QDialog> sheet =
        opened(new CallEditorView(*store, call("KNOWN"), person("P-bob", "Bob"), &window));
    auto* list = findNamed<QTreeWidget>(sheet, "Person");
    EXPECT_EQ(rows(list), (QStringList{"No person|", "Ann Lee|+44 20 7946 0958",
                                       "Bob|(415) 555-0100", "Joanna|"}));
    ASSERT_TRUE(list->currentItem());
    EXPECT_EQ(list->currentItem()->text(0), "Joanna");
    EXPECT_EQ(findNamed<QPlainTextEdit>(sheet, "Note about this call")->toPlainText(),
              "About the lease");
    EXPECT_TRUE(showsText(sheet, "This call is already in your account; only the person and "
                                 "note change."));
    EXPECT_TRUE(findNamed<QPushButton>(sheet, "Save")->isEnabled());
}

// Typing "ann" filters to the P-ann and P-jo rows while P-bob stays chosen. Row 2 then chooses
// P-jo, and row 0 clears the choice; with no note, that disables Save. Choosing row 1 and saving
// writes P-ann and closes the sheet.
TEST_F(CallEditorSheetTest, SearchFiltersThePeopleAndAClickChoosesOne)
{
    auto* view = new CallEditorView(*store, call("NEW"), person("P-bob", "Bob"), &window);
    CallEditor& editor = view->editor();
    QPointer<QDialog> sheet = opened(view);
    EXPECT_TRUE(showsText(sheet, "Saving creates this call in your Ringlore account; the iPhone "
                                 "shows it under the person."));
    auto* list = findNamed<QTreeWidget>(sheet, "Person");
    EXPECT_EQ(list->currentItem()->text(0), "Bob");

    QTest::keyClicks(findNamed<QLineEdit>(sheet, "Search person"), "ann");
    EXPECT_EQ(rows(list), (QStringList{"No person|", "Ann Lee|+44 20 7946 0958", "Joanna|"}));
    EXPECT_EQ(editor.personId(), "P-bob"); // chosen, though not listed

    list->setCurrentItem(list->topLevelItem(2));
    EXPECT_EQ(editor.personId(), "P-jo");
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(editor.personId(), "");
    EXPECT_FALSE(findNamed<QPushButton>(sheet, "Save")->isEnabled());

    list->setCurrentItem(list->topLevelItem(1));
    const int first = backend.requestCount();
    findNamed<QPushButton>(sheet, "Save")->click();
    ASSERT_TRUE(closed(sheet));
    EXPECT_EQ(stored("interactions", "mac_NEW").value("personId"), text("P-ann"));
    EXPECT_FALSE(writesFrom(first).empty());
}

} // namespace
} // namespace ringlore::test
