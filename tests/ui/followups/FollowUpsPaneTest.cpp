/*
 * Tests the follow-ups pane model: which commitments count as completed or overdue, how rows read
 * in open and completed modes, and how toggling moves a commitment between the two lists through a
 * store write and reload. Static helpers run on hand-built commitments; the store tests use a
 * fixture that seeds one person and two commitments on the fake backend. The last test checks that
 * an update ending after its pane is destroyed leaves the pane alone yet still reloads the store.
 */
#include "records/StoredDate.h"
#include "support/RecordIds.h"
#include "ui/common/PaneFixture.h"
#include "ui/followups/FollowUpsPaneModel.h"
#include "widgets/Colors.h"

#include <QNetworkReply>
#include <gtest/gtest.h>

namespace ringlore::test {
namespace {

// Fills only the fields the pane's filters and row texts read; direction defaults to mine and the
// person to none.
CloudCommitment commitment(const char* id, const char* status, std::optional<QString> dueAt = {},
                           const char* direction = "mine", const char* personId = "")
{
    CloudCommitment c;
    c.id = QString::fromUtf8(id);
    c.status = QString::fromUtf8(status);
    c.dueAt = std::move(dueAt);
    c.direction = QString::fromUtf8(direction);
    c.personId = QString::fromUtf8(personId);
    return c;
}

TEST(FollowUpsPaneTest, OnlyExactlyDoneIsCompleted)
{
    const std::vector<CloudCommitment> all = {commitment("a", "done"), commitment("b", "Done"),
                                              commitment("c", "open"), commitment("d", ""),
                                              commitment("e", "waiting")};
    // Only the exact lowercase done counts as completed; Done, empty and other statuses stay open,
    // in their input order.
    EXPECT_EQ(idsOf(FollowUpsPaneModel::items(all, false)), (QStringList{"b", "c", "d", "e"}));
    EXPECT_EQ(idsOf(FollowUpsPaneModel::items(all, true)), QStringList{"a"});
}

TEST(FollowUpsPaneTest, OverdueMeansNotDoneAndDueStrictlyBeforeNow)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* what;
        CloudCommitment commitment;
        bool overdue;
    };
    // Overdue needs a readable due date strictly before now and any status except exactly done: a
    // due time equal to now, a missing date and an unreadable one are never overdue.
    const Case cases[] = {
        {"due yesterday", commitment("a", "open", "2024-04-30T12:00:00.000Z"), true},
        {"due later today", commitment("b", "open", "2024-05-01T18:00:00.000Z"), false},
        {"due this very moment", commitment("c", "open", "2024-05-01T12:00:00.000Z"), false},
        {"no due date", commitment("d", "open"), false},
        {"unreadable due date", commitment("e", "open", "soon"), false},
        {"done long ago", commitment("f", "done", "2020-01-01T00:00:00.000Z"), false},
        {"other status", commitment("g", "waiting", "2024-04-30T12:00:00.000Z"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FollowUpsPaneModel::isOverdue(c.commitment, now), c.overdue);
    }
}

class FollowUpsPaneStoreTest : public PaneFixture {
protected:
    // Seeds Ada with an open commitment in the theirs direction, due before the fixture's now, and
    // a done commitment with no person, then loads the store.
    void SetUp() override
    {
        PaneFixture::SetUp();
        putPerson("ada", {{"firstName", text("Ada")}});
        putCommitment("open", {{"personId", text("ada")},
                               {"title", text("Send the draft")},
                               {"status", text("open")},
                               {"direction", text("theirs")},
                               {"dueAt", text("2024-04-30T12:00:00.000Z")}});
        putCommitment("done", {{"personId", text("")},
                               {"title", text("Call back")},
                               {"status", text("done")},
                               {"direction", text("mine")}});
        load();
    }

    // The row's single cell, where every role is read.
    QModelIndex row(const QAbstractItemModel& model, int r) { return model.index(r, 0); }
};

TEST_F(FollowUpsPaneStoreTest, RowsReadAsTheirModeSays)
{
    // The clock is the fixture's now, so the overdue flag of the open row does not depend on the
    // real date.
    FollowUpsPaneModel open(*store, false, [this] { return now; });
    FollowUpsPaneModel completed(*store, true, [this] { return now; });
    EXPECT_EQ(open.title(), "Follow-ups");
    EXPECT_EQ(completed.title(), "Completed");
    EXPECT_EQ(open.toggleSymbol(), "circle");
    EXPECT_EQ(open.toggleColor(), NamedColor::orange());
    EXPECT_EQ(open.toggleHelp(), "Mark as done");
    EXPECT_EQ(completed.toggleSymbol(), "checkmark.circle.fill");
    EXPECT_EQ(completed.toggleColor(), NamedColor::green());
    EXPECT_EQ(completed.toggleHelp(), "Reopen");

    EXPECT_EQ(open.data(row(open, 0), Qt::DisplayRole), "Send the draft");
    // Detail joins the person's name and the direction text with a middle dot; theirs reads as
    // They promised.
    EXPECT_EQ(open.data(row(open, 0), FollowUpsPaneModel::detailRole), "Ada · They promised");
    EXPECT_EQ(open.data(row(open, 0), FollowUpsPaneModel::dueRole),
              formatDate(QStringLiteral("2024-04-30T12:00:00.000Z")));
    EXPECT_TRUE(open.data(row(open, 0), FollowUpsPaneModel::overdueRole).toBool());
    // No person shows as a dash, and mine reads as You promised.
    EXPECT_EQ(completed.data(row(completed, 0), FollowUpsPaneModel::detailRole),
              "— · You promised");
    // A commitment without dueAt has no due value at all rather than an empty string.
    EXPECT_FALSE(completed.data(row(completed, 0), FollowUpsPaneModel::dueRole).isValid());
    // Any direction other than exactly theirs, including empty and capitalized, reads as You
    // promised.
    EXPECT_EQ(FollowUpsPaneModel::directionText(""), "You promised");
    EXPECT_EQ(FollowUpsPaneModel::directionText("Theirs"), "You promised");
}

TEST_F(FollowUpsPaneStoreTest, TogglingMovesTheCommitmentAndAFailureStaysUntilThePaneGoes)
{
    FollowUpsPaneModel open(*store, false);
    FollowUpsPaneModel completed(*store, true);
    // The first toggle's request gets a 403, which the pane shows as access denied with the
    // server's message, leaving the row in place.
    backend.scriptFault(backend.requestCount() + 1, FakeFault::answer(403, errorBody("nope")));
    open.toggleDone(0);
    ASSERT_TRUE(waitUntil([&] { return open.errorText().has_value(); }));
    EXPECT_EQ(*open.errorText(), "Access denied: nope");
    EXPECT_EQ(open.rowCount(), 1);

    // The second toggle succeeds; after the store reloads, the open pane is empty and the
    // completed pane holds both commitments.
    open.toggleDone(0);
    ASSERT_TRUE(waitUntil([&] { return completed.rowCount() == 2; }));
    EXPECT_EQ(open.rowCount(), 0);
    EXPECT_EQ(stored("commitments", "open").value("status").toObject().value("stringValue"),
              "done");
    EXPECT_EQ(open.errorText(), "Access denied: nope"); // a later success does not clear it
    // With no open rows left the pane shows its empty-state overlay.
    EXPECT_EQ(open.overlay().message,
              (ContentUnavailable{"No open follow-ups", "checklist",
                                  "Promises you track on your iPhone appear here."}));

    completed.toggleDone(0); // reopens, whatever the row's own status
    ASSERT_TRUE(waitUntil([&] { return completed.rowCount() == 1; }));
    EXPECT_EQ(open.rowCount(), 1);
}

TEST_F(FollowUpsPaneStoreTest, AnUpdateThatEndsAfterItsPaneIsGoneTouchesNothingOfIt)
{
    auto pane = std::make_unique<FollowUpsPaneModel>(*store, false);
    int finished = 0;
    // Counts finished replies so the test knows when the held reply has been delivered.
    QObject::connect(&network, &QNetworkAccessManager::finished, [&] { ++finished; });
    // The toggle's request is held on the backend and answered with a 500 only when released.
    backend.scriptFault(backend.requestCount() + 1,
                        FakeFault::answer(500, errorBody("later")).holding());
    pane->toggleDone(0);
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    // The pane is destroyed while its request is still held, so the failure reaches no pane.
    pane.reset();
    backend.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));

    // A success after the pane is gone still reloads the store.
    pane = std::make_unique<FollowUpsPaneModel>(*store, false);
    // This time the held request succeeds when released.
    backend.scriptFault(backend.requestCount() + 1, FakeFault::held());
    pane->toggleDone(0);
    ASSERT_TRUE(waitUntil([&] { return backend.heldCount() == 1; }));
    pane.reset();
    const int listings = listingCount();
    backend.releaseHeld();
    // Even with no pane left, the success reloads the store: three more listings, and loading has
    // finished.
    ASSERT_TRUE(waitUntil([&] { return listingCount() == listings + 3 && !store->loading(); }));
    // The first toggle failed, so only the second marked the open commitment done; with the other
    // already done, no open items remain.
    EXPECT_TRUE(FollowUpsPaneModel::items(store->commitments(), false).empty());
}

} // namespace
} // namespace ringlore::test
