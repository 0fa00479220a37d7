/*
 * Tests SyncEngine end to end through SyncEngineHarness: a fixture call-history database is
 * written under the scratch home, syncNow runs a cycle, and the fake backend's documents, request
 * count and scripted faults show what went out. After each cycle the stored cursor lastZPK, the
 * queue file, the status, the notifier and the callsUploaded signal are read. Together they check
 * the order the engine keeps: the first cycle only records the cursor, later rows are read in
 * batches, the queue is saved before the stored cursor moves, and a failure ends the cycle with a
 * status while the queue waits for the next one. The summary tests call callSummary directly.
 */
#include "account/AuthClient.h"
#include "account/FirestoreClient.h"
#include "fakes/SyncEngineHarness.h"
#include "records/StoredDate.h"
#include "support/CallHistoryFixture.h"
#include "support/HangGuard.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "sync/QueueFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// Turns a date into the seconds value that the fixture rows store in their date column.
double appleSeconds(const QDateTime& date)
{
    return referenceSecondsFromDate(date);
}

class SyncEngineTest : public ::testing::Test {
protected:
    // A fixed now makes every row's date and every summary text reproducible; each callsUploaded
    // emission is kept as the list of its call ids, so a test can tell how many uploads were
    // announced and with which calls.
    SyncEngineTest()
    {
        h.now = QDateTime(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC);
        QObject::connect(h.engine.get(), &SyncEngine::callsUploaded,
                         [this](const std::vector<PendingCall>& calls) {
                             QStringList ids;
                             for (const PendingCall& call : calls)
                                 ids.append(call.callID);
                             uploadEvents.push_back(ids);
                         });
    }

    // Builds a fixture row for an answered 65-second call placed ageSeconds before the fixed now;
    // a negative age puts the call in the future, as the drop test uses. The default address is
    // the one the people added by addPerson are matched against.
    FixtureRow call(qint64 pk, const QString& id, const QString& address = "+1 (555) 010-4477",
                    int ageSeconds = 60)
    {
        FixtureRow r;
        r.pk = pk;
        r.uniqueID = id;
        r.address = address;
        r.date = appleSeconds(h.now.addSecs(-ageSeconds));
        r.answered = 1;
        r.duration = 65;
        return r;
    }

    // Runs one whole cycle to its end, so every check after it sees the settled state.
    void sync() { runTask(h.engine->syncNow()); }

    // A first cycle over the given rows, so later rows count as new.
    void startWith(const std::vector<FixtureRow>& rows)
    {
        writeCallHistory(h.home.callHistoryPath(), rows);
        sync();
        // A first cycle that ends anywhere but idle would leave the later tests reading a wrong
        // cursor.
        ASSERT_EQ(h.engine->status(), SyncStatus::idle());
    }

    // Stores a person in Firestore's typed-value shape: each field is wrapped in its value type,
    // and phones is an array of maps whose value field holds the number. The first name is the id
    // itself.
    void addPerson(const QString& id, const QString& phone, bool deleted = false)
    {
        const QJsonObject phoneEntry{
            {"mapValue",
             QJsonObject{{"fields", QJsonObject{{"value", QJsonObject{{"stringValue", phone}}}}}}}};
        h.backend.putDocument(
            h.userId, "people", id,
            QJsonObject{
                {"firstName", QJsonObject{{"stringValue", id}}},
                {"isDeleted", QJsonObject{{"booleanValue", deleted}}},
                {"phones",
                 QJsonObject{{"arrayValue", QJsonObject{{"values", QJsonArray{phoneEntry}}}}}}});
    }

    // The ids of every interaction document the backend holds for the user.
    QStringList uploaded() const { return h.backend.documentIds(h.userId, "interactions"); }

    // Reads 0 when no cursor is stored, so a test that must tell the two apart checks the setting
    // itself.
    qint64 cursor() const { return h.settings->int64Value("lastZPK").value_or(0); }

    // The engine starts signed in, so its cycles reach both the call history and the backend.
    SyncEngineHarness h{SyncEngineHarness::Start::signedIn};
    std::vector<QStringList> uploadEvents; // the call ids of each callsUploaded
};

} // namespace

TEST_F(SyncEngineTest, RoadOfANewCall)
{
    startWith({call(1, "OLD")});
    EXPECT_EQ(cursor(), 1);
    EXPECT_EQ(h.backend.requestCount(), 0) << "the first cycle only records the cursor";
    EXPECT_TRUE(h.engine->accessOK());

    // The person's number is written otherwise than the call's address and lacks the country code,
    // yet P1 is matched, so matching looks past the formatting.
    addPerson("P1", "555-010-4477");
    appendCallHistory(h.home.callHistoryPath(), {call(2, "NEW")});
    sync();

    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(uploaded(), QStringList{"mac_NEW"});
    const QJsonObject doc = *h.backend.document(h.userId, "interactions", "mac_NEW");
    // Exactly 18 fields: adding a field to the uploaded document, or dropping one, changes this
    // count.
    EXPECT_EQ(doc.size(), 18);
    EXPECT_EQ(doc.value("personId").toObject().value("stringValue").toString(), "P1");
    EXPECT_EQ(cursor(), 2);
    EXPECT_EQ(h.engine->pendingCount(), 0);
    ASSERT_EQ(h.notifier->posted.size(), 1u);
    EXPECT_EQ(h.notifier->posted[0].identifier, "call-NEW");
    ASSERT_TRUE(h.engine->lastSummary());
    // 65 seconds reads as 1m5s at the end of the summary, after the kind of call and its time.
    EXPECT_TRUE(h.engine->lastSummary()->startsWith("Incoming call · "));
    EXPECT_TRUE(h.engine->lastSummary()->endsWith(" · 1m5s"));
    EXPECT_EQ(uploadEvents, std::vector<QStringList>{{"NEW"}});

    // Counting requests before a second cycle shows whether that cycle touched the backend at all.
    const int requests = h.backend.requestCount();
    sync();
    EXPECT_EQ(h.backend.requestCount(), requests) << "an unchanged database takes the fast exit";
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(uploadEvents.size(), 1u);
}

TEST_F(SyncEngineTest, AnEmptyCallHistoryAtTheFirstRunStillUploadsTheFirstCallEver)
{
    startWith({});
    EXPECT_EQ(cursor(), 0);
    // The empty first run still stores the cursor, as 0.
    EXPECT_EQ(h.settings->int64Value("lastZPK"), 0);
    h.makeEngine(); // a restart keeps knowing that the first run happened
    appendCallHistory(h.home.callHistoryPath(), {call(5, "FIRST")});
    sync();
    // Had the first run been forgotten, this call would only have set the cursor; instead it goes
    // out.
    EXPECT_EQ(uploaded(), QStringList{"mac_FIRST"});
    EXPECT_EQ(cursor(), 5);
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
}

// A file where the queue's folder belongs: no queue can be written, whoever runs this.
class UnwritableQueueTest : public SyncEngineTest {
protected:
    void SetUp() override
    {
        startWith({call(1, "OLD")});
        // Opening for writing makes an empty file at the folder's path, so no queue folder can be
        // made there.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    // The queue folder under the scratch home, the same one that QueueFile's path lies in.
    const QString folder = h.home.path() + "/RingloreMacOs";
};

TEST_F(UnwritableQueueTest, TheCallsStillGoOutWhileTheCursorWaitsForTheQueue)
{
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X")});
    sync();
    EXPECT_EQ(uploaded(), QStringList{"mac_X"}) << "the upload does not wait on the queue file";
    EXPECT_EQ(h.engine->status().kind(), SyncStatus::Kind::Error);
    EXPECT_TRUE(h.engine->status().errorText().startsWith("Could not save the queued calls: "));
    EXPECT_EQ(cursor(), 1) << "the stored cursor waits for the queue to be on disk";
    EXPECT_EQ(h.engine->pendingCount(), 0);
    // The upload itself succeeded, so a summary is made all the same.
    EXPECT_TRUE(h.engine->lastSummary());

    const int requests = h.backend.requestCount();
    sync(); // nothing new: nothing sent or announced again
    EXPECT_EQ(h.backend.requestCount(), requests);
    EXPECT_EQ(h.notifier->posted.size(), 1u);
    EXPECT_EQ(h.engine->status().kind(), SyncStatus::Kind::Error);
    EXPECT_EQ(cursor(), 1);

    // With the blocker gone, the next cycle saves the queue and only then moves the cursor to 2;
    // the call is already up, so nothing is sent.
    ASSERT_TRUE(QFile::remove(folder));
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(cursor(), 2);
    EXPECT_TRUE(QFile::exists(folder + "/queue.json"));
    EXPECT_EQ(h.backend.requestCount(), requests);
}

// A call uploaded before the kill is read again and answered "already exists"; one that was
// only in memory goes out after the restart.
TEST_F(UnwritableQueueTest, AKillMeanwhileLosesNoCallAndWritesNoneTwice)
{
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X"), call(3, "Y")});
    // Requests: the people listing, X, then Y, which fails.
    h.backend.scriptFault(h.backend.requestCount() + 3, FakeFault::dropped().repeated(2));
    sync();
    ASSERT_EQ(uploaded(), QStringList{"mac_X"});
    EXPECT_EQ(h.engine->status(), SyncStatus::offline());
    EXPECT_EQ(h.engine->pendingCount(), 2); // a failed upload keeps the whole queue
    EXPECT_EQ(cursor(), 1);
    // X's document as first written, to show below that the restart leaves it as it was.
    const QJsonObject firstX = *h.backend.document(h.userId, "interactions", "mac_X");

    h.makeEngine();            // what was only in memory is gone
    h.now = h.now.addSecs(60); // a second write of X would change its createdAt
    ASSERT_TRUE(QFile::remove(folder));
    // The new engine has no queue in memory and cursor 1, so it reads X and Y again: X is answered
    // as already existing and left alone, and Y is created.
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(uploaded(), (QStringList{"mac_X", "mac_Y"}));
    EXPECT_EQ(h.backend.document(h.userId, "interactions", "mac_X"), firstX);
    EXPECT_EQ(cursor(), 3);
    EXPECT_EQ(h.engine->pendingCount(), 0);
}

TEST_F(SyncEngineTest, TheQueueKeepsItsNewestTwoHundred)
{
    startWith({call(1, "OLD")});
    // 250 new rows, pk 2 to 251: more than one batch.
    std::vector<FixtureRow> rows;
    for (int pk = 2; pk <= 251; ++pk)
        rows.push_back(call(pk, QStringLiteral("C%1").arg(pk)));
    appendCallHistory(h.home.callHistoryPath(), rows);
    // Two cycles, each ended by a fault on its first request: the first reads pk 2 to 201, the
    // second 202 to 251, and every call read stays queued.
    for (int cycle = 0; cycle < 2; ++cycle) {
        h.backend.scriptFault(h.backend.requestCount() + 1, FakeFault::dropped().repeated(2));
        sync();
        ASSERT_EQ(h.engine->status(), SyncStatus::offline());
    }
    // Both batches were read, so the cursor reached 251 though nothing was uploaded.
    EXPECT_EQ(cursor(), 251);
    EXPECT_EQ(h.engine->pendingCount(), 200);
    const std::vector<PendingCall> saved =
        QueueFile(h.home.path() + "/RingloreMacOs/queue.json").load();
    ASSERT_EQ(saved.size(), 200u);
    // 250 queued, the oldest 50 (C2 to C51) dropped: the kept calls start at C52 and stay in their
    // order.
    EXPECT_EQ(saved.front().callID, "C52");
    EXPECT_EQ(saved.back().callID, "C251");
}

TEST_F(SyncEngineTest, DeletedPeopleAreLeftOutOfMatching)
{
    startWith({call(1, "OLD")});
    addPerson("A-deleted", "555-010-4477", true); // listed first, with the same number
    addPerson("B-live", "+1 555 010 4477");
    // A number that only a deleted person has.
    addPerson("C-deleted-only", "555-010-9999", true);
    appendCallHistory(h.home.callHistoryPath(),
                      {call(2, "SHARED"), call(3, "ONLY-DELETED", "555-010-9999")});
    sync();
    const auto personId = [&](const QString& id) {
        return h.backend.document(h.userId, "interactions", id)
            ->value("personId")
            .toObject()
            .value("stringValue")
            .toString();
    };
    EXPECT_EQ(personId("mac_SHARED"), "B-live");
    // No live person has that number, so the call goes up with an empty personId rather than the
    // deleted person's.
    EXPECT_EQ(personId("mac_ONLY-DELETED"), "");
}

TEST_F(SyncEngineTest, AFailedPrivateCopyEndsOfflineOrAsksForPermission)
{
    struct Case {
        const char* name;
        std::function<void()> spoil;
        SyncStatus expected;
    };
    // Every case spoils a companion file of this database.
    const QString db = h.home.callHistoryPath();
    std::vector<Case> cases = {
        {"a companion file that is a folder", [&] { QDir().mkpath(db + "-wal"); },
         SyncStatus::offline()},
    };
    if (::geteuid() != 0) // the owner of every file reads them all
        cases.push_back({"a companion file the user may not read",
                         [&] {
                             QFile wal(db + "-wal");
                             ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
                             wal.close();
                             // No permission bits at all, so the file cannot be read for the copy.
                             wal.setPermissions({});
                         },
                         SyncStatus::needsPermission()});
    // Each case writes the history anew and builds a fresh engine, then removes the companion
    // files, so nothing one case leaves reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeCallHistory(db, {call(1, "OLD")});
        leaveHotJournal(db); // the live file does not open: only a copy would
        c.spoil();
        h.makeEngine();
        sync();
        EXPECT_EQ(h.engine->status(), c.expected);
        EXPECT_FALSE(h.engine->accessOK());
        EXPECT_TRUE(QDir(h.home.runtimeDir()).isEmpty()) << "no copy is left behind";
        QDir(db + "-wal").removeRecursively();
        QFile::remove(db + "-wal");
        QFile::remove(db + "-journal");
    }
}

TEST_F(SyncEngineTest, TheCallHistoryIsReadOffTheGuiThread)
{
    writeCallHistory(h.home.callHistoryPath(), {call(1, "OLD")});
    auto cycle = h.engine->syncNow();
    EXPECT_FALSE(cycle.isReady()) << "the first cycle has no network wait: only the read suspends";
    // While the read is suspended, the status already shows the cycle running.
    EXPECT_EQ(h.engine->status(), SyncStatus::syncing());
    runTask(std::move(cycle));
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
}

TEST_F(SyncEngineTest, AHostileCallHistoryEndsTheCycleAndTheEngineRunsOn)
{
    // A ZCALLRECORD that is a view over an endless recursion: never run, not even once.
    writeCallHistoryWithColumns(
        h.home.callHistoryPath(),
        "CREATE VIEW ZCALLRECORD AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n) SELECT i AS Z_PK, 'id' || i AS ZUNIQUE_ID, 0.0 AS ZDATE, 0 AS ZORIGINATED, "
        "0 AS ZANSWERED, 0.0 AS ZDURATION, '+15550100' AS ZADDRESS, NULL AS ZISO_COUNTRY_CODE, "
        "'com.apple.Telephony' AS ZSERVICE_PROVIDER FROM n");
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::needsPermission());
    // No cursor is stored at all: a cycle that ends on a bad history moves nothing.
    EXPECT_FALSE(h.settings->contains("lastZPK"));

    // The same engine then syncs a good history written over it, as usual.
    startWith({call(1, "OLD")});
    appendCallHistory(h.home.callHistoryPath(), {call(2, "NEW")});
    sync();
    EXPECT_EQ(uploaded(), QStringList{"mac_NEW"});
}

TEST_F(SyncEngineTest, DropsMoveTheCursorButQueueNothing)
{
    startWith({call(1, "OLD")});
    h.settings->setValue("readIncoming", "yes"); // not a Boolean: counts as on
    h.settings->setValue("readOutgoing", false);
    // FUTURE lies 300 seconds after now and is dropped, while SOON at 299 seconds ahead is kept:
    // the cutoff lies between the two.
    FixtureRow future = call(2, "FUTURE", "+15550100", -300);
    FixtureRow almostNow = call(3, "SOON", "+15550101", -299);
    FixtureRow tooLong = call(4, "LONG");
    // 43200.6 seconds is dropped and 43200.4 is kept, so the duration limit lies between them.
    tooLong.duration = 43200.6;
    FixtureRow longest = call(5, "LONGEST");
    longest.duration = 43200.4;
    FixtureRow outgoing = call(6, "OUT");
    // Dropped, since readOutgoing is off.
    outgoing.originated = 1;
    // Dropped: a slash cannot stand in a document id.
    FixtureRow badId = call(7, "a/b");
    FixtureRow provider = call(8, "FACETIME");
    // Dropped: a provider other than the telephony one.
    provider.provider = "com.apple.FaceTime";
    appendCallHistory(h.home.callHistoryPath(), {future, almostNow, tooLong, longest, outgoing,
                                                 badId, provider, call(9, "DUP"), call(10, "DUP")});
    sync();

    QStringList ids = uploaded();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"mac_DUP", "mac_LONGEST", "mac_SOON"}));
    // The cursor passes all nine rows, the dropped ones included, and drops are no failure, so the
    // status stays idle.
    EXPECT_EQ(cursor(), 10);
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
}

TEST_F(SyncEngineTest, MoreThanOneBatchIsReadOnTheNextTickWithoutAChange)
{
    startWith({call(1, "OLD")});
    std::vector<FixtureRow> rows;
    for (int pk = 2; pk <= 251; ++pk)
        rows.push_back(call(pk, QStringLiteral("C%1").arg(pk)));
    appendCallHistory(h.home.callHistoryPath(), rows);
    sync();
    // A batch is 200 rows: the first cycle reads pk 2 to 201.
    EXPECT_EQ(cursor(), 201);
    EXPECT_EQ(uploaded().size(), 200);
    // The database is unchanged, yet this cycle reads the rest instead of taking the fast exit.
    sync();
    EXPECT_EQ(cursor(), 251);
    EXPECT_EQ(uploaded().size(), 250);
}

TEST_F(SyncEngineTest, UploadFailureKeepsEveryCallAndTheRetryFindsThemWritten)
{
    startWith({call(1, "OLD")});
    appendCallHistory(h.home.callHistoryPath(),
                      {call(2, "A"), call(3, "B"), call(4, "C"), call(5, "D"), call(6, "E")});
    // Request 1 lists people; 2..6 create the documents: fail the third create.
    h.backend.scriptFault(h.backend.requestCount() + 4, FakeFault::answer(500, errorBody("boom")));
    sync();
    // The service's message follows the HTTP code in the status.
    EXPECT_EQ(h.engine->status(), SyncStatus::error("Upload failed (HTTP 500): boom"));
    EXPECT_EQ(uploaded().size(), 2);
    // All five stay queued, the two already written among them.
    EXPECT_EQ(h.engine->pendingCount(), 5);
    EXPECT_EQ(QueueFile(h.home.path() + "/RingloreMacOs/queue.json").load().size(), 5u);
    // No summary for a cycle whose upload failed.
    EXPECT_FALSE(h.engine->lastSummary());
    EXPECT_EQ(cursor(), 6) << "the cursor is saved whatever the upload does";
    // A partial upload emits no callsUploaded.
    EXPECT_TRUE(uploadEvents.empty());

    // The retry finds A and B already written and creates C to E.
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(uploaded().size(), 5);
    EXPECT_EQ(h.engine->pendingCount(), 0);
    EXPECT_FALSE(h.engine->lastSummary()) << "a retry never makes the summary";
    EXPECT_EQ(uploadEvents, (std::vector<QStringList>{{"A", "B", "C", "D", "E"}}))
        << "the retry tells of its upload all the same";
}

TEST_F(SyncEngineTest, ErrorEndings)
{
    struct Case {
        const char* name;
        FakeFault fault;
        SyncStatus expected;
        bool signedOut;
    };
    // Each fault falls on the next request; 401 reads as a refusal just as 403 does, and neither
    // signs the user out, as the token check shows.
    const Case cases[] = {
        {"server error", FakeFault::answer(503, errorBody("later")),
         SyncStatus::error("Upload failed (HTTP 503): later"), false},
        {"refused", FakeFault::answer(403, errorBody("no")),
         SyncStatus::error("Upload refused: no"), false},
        {"unauthorised", FakeFault::answer(401, errorBody("bad")),
         SyncStatus::error("Upload refused: bad"), false},
        {"unreachable", FakeFault::dropped().repeated(2), SyncStatus::offline(), false},
    };
    startWith({call(1, "OLD")});
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X")});
    // The cases run one after another on the same queued call, so each also checks that the
    // failure before it kept the call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.backend.scriptFault(h.backend.requestCount() + 1, c.fault);
        sync();
        EXPECT_EQ(h.engine->status(), c.expected);
        EXPECT_EQ(h.engine->pendingCount(), 1);
        EXPECT_TRUE(h.engine->auth().tokens().has_value());
    }
    // With no fault left, the call goes out.
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(uploaded(), QStringList{"mac_X"});
}

TEST_F(SyncEngineTest, AnEndedCycleLogsItsCauseOnceWhileItRepeats)
{
    struct Case {
        const char* name;
        FakeFault fault;
        QString cause;
        int ticks; // failing alike
    };
    // For each case the fault is repeated for ticks cycles; a repeat of the same cause must add no
    // log line.
    const Case cases[] = {
        {"server error",
         FakeFault::answer(503, R"({"error":{"code":503,"message":"Try later.",)"
                                R"("status":"UNAVAILABLE"}})"),
         "upload failed: HTTP 503 (UNAVAILABLE)", 2},
        {"refused",
         FakeFault::answer(403, R"({"error":{"code":403,"message":"Missing permissions.",)"
                                R"("status":"PERMISSION_DENIED"}})"),
         "upload failed: refused, HTTP 403 (PERMISSION_DENIED)", 2},
        // Qt resends a request dropped on a reused connection only: one tick of this.
        {"unreachable", FakeFault::dropped().repeated(2), "upload failed: network: ", 1},
    };
    const LogCapture log;
    // With no call history yet, the cycle ends and logs its cause along with the path.
    sync();
    QStringList expected{"Sync cycle ended: there is no call history at " +
                         h.home.callHistoryPath()};
    EXPECT_EQ(log.messages("ringlore.sync"), expected);

    startWith({call(1, "OLD")});
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int tick = 0; tick < c.ticks; ++tick) {
            h.backend.scriptFault(h.backend.requestCount() + 1, c.fault);
            sync();
        }
        const QStringList logged = log.messages("ringlore.sync");
        ASSERT_EQ(logged.size(), expected.size() + 1) << "one line however many ticks";
        EXPECT_TRUE(logged.last().startsWith("Sync cycle ended: " + c.cause))
            << qPrintable(logged.last());
        // The next case counts from what has been logged so far, so each case must add exactly one
        // line.
        expected = logged;
    }
    // A cycle that succeeds adds no line.
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(log.messages("ringlore.sync"), expected);
    for (const QString& line : log.lines()) {
        // Never a phone number, never the service's prose.
        EXPECT_FALSE(line.contains("010-4477")) << qPrintable(line);
        EXPECT_FALSE(line.contains("permissions") || line.contains("Try later"))
            << qPrintable(line);
    }
}

TEST_F(SyncEngineTest, NothingIsLoggedUnderTheDefaultRules)
{
    startWith({call(1, "OLD")});
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X")});
    // The capture is set up with an empty rule string: under the default rules even a failed cycle
    // logs nothing.
    const LogCapture log(QString{});
    h.backend.scriptFault(h.backend.requestCount() + 1,
                          FakeFault::answer(503, R"({"error":{"message":"later"}})"));
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::error("Upload failed (HTTP 503): later"));
    EXPECT_EQ(log.lines(), QStringList());
}

TEST_F(SyncEngineTest, RefusedTokenSignsOutAndKeepsTheQueueForTheNextSignIn)
{
    startWith({call(1, "OLD")});
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X")});
    // The ID token is due for a refresh, which the service refuses.
    h.now = QDateTime::currentDateTimeUtc().addSecs(7200);
    // The refresh is the cycle's first request, and it is refused.
    h.backend.scriptFault(h.backend.requestCount() + 1,
                          FakeFault::answer(400, errorBody("TOKEN_EXPIRED")));
    sync();
    // The refusal signs the user out: the tokens and the stored account email go, while the queued
    // call stays.
    EXPECT_EQ(h.engine->status(), SyncStatus::signedOut());
    EXPECT_FALSE(h.engine->auth().tokens());
    EXPECT_FALSE(h.settings->contains(AuthClient::accountEmailKey));
    EXPECT_EQ(h.engine->pendingCount(), 1);

    // After signing in again, the kept call goes out on the next cycle.
    runTask(h.engine->auth().signIn(h.email, h.password));
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(uploaded(), QStringList{"mac_X"});
}

TEST_F(SyncEngineTest, SignedOutReadsNothing)
{
    h.engine->auth().signOut();
    writeCallHistory(h.home.callHistoryPath(), {call(1, "A")});
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::signedOut());
    // Signed out, the cycle never opens the history, so no cursor is stored and access is not
    // reported.
    EXPECT_EQ(cursor(), 0);
    EXPECT_FALSE(h.engine->accessOK());
}

TEST_F(SyncEngineTest, UnreadableCallHistoryNeedsPermission)
{
    sync(); // no database at all
    EXPECT_EQ(h.engine->status(), SyncStatus::needsPermission());
    // A table with only the key column cannot be read as calls either.
    writeCallHistoryWithColumns(h.home.callHistoryPath(), "CREATE TABLE ZCALLRECORD (Z_PK)");
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::needsPermission());
    EXPECT_FALSE(h.engine->accessOK());
}

TEST_F(SyncEngineTest, ReadStoppedByAnErrorFailsTheCycleAndKeepsWhatWasRead)
{
    startWith({call(1, "OLD")});
    std::vector<FixtureRow> rows;
    // The 400-character addresses spread the 119 rows over many pages, so garbling the last page
    // stops the read part of the way through.
    for (int pk = 2; pk <= 120; ++pk)
        rows.push_back(call(pk, QStringLiteral("C%1").arg(pk), QString(400, QChar(u'5'))));
    appendCallHistory(h.home.callHistoryPath(), rows);
    // Garble the last page: the rows stored there can no longer be stepped.
    QFile db(h.home.callHistoryPath());
    ASSERT_TRUE(db.open(QIODevice::ReadWrite));
    db.seek(db.size() - 4096);
    db.write(QByteArray(4096, '\xff'));
    db.close();

    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::needsPermission());
    // Some of the 119 rows, but not all of them, were read before the error.
    EXPECT_GT(h.engine->pendingCount(), 0);
    EXPECT_LT(h.engine->pendingCount(), 119);
    EXPECT_EQ(cursor(), 1 + h.engine->pendingCount()) << "only past the rows actually read";
    // The cycle failed before any upload.
    EXPECT_TRUE(uploaded().isEmpty());
}

TEST_F(SyncEngineTest, QueueAndCursorSurviveARestartAndACorruptQueueStartsEmpty)
{
    startWith({call(1, "OLD")});
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X")});
    h.backend.scriptFault(h.backend.requestCount() + 1, FakeFault::dropped().repeated(2));
    sync();
    ASSERT_EQ(h.engine->status(), SyncStatus::offline());

    // A new engine loads the queue from disk: the call is pending before any cycle runs.
    h.makeEngine();
    EXPECT_EQ(h.engine->pendingCount(), 1);
    sync();
    EXPECT_EQ(uploaded(), QStringList{"mac_X"});

    QFile queue(h.home.path() + "/RingloreMacOs/queue.json");
    ASSERT_TRUE(queue.open(QIODevice::WriteOnly));
    // A truncated array, which the next engine reads as an empty queue.
    queue.write("[{\"callID\":");
    queue.close();
    h.makeEngine();
    EXPECT_EQ(h.engine->pendingCount(), 0);
    EXPECT_EQ(h.engine->status(), SyncStatus::signedOut());
}

// What is not a regular file at the queue's path (a named pipe nobody writes) is told at once,
// never waited for, and the next save puts the queue in its place.
TEST_F(SyncEngineTest, AQueueThatIsNotARegularFileIsToldAndTheNextSaveReplacesIt)
{
    startWith({call(1, "OLD")});
    const QString queuePath = h.home.path() + "/RingloreMacOs/queue.json";
    // The first cycle may have left a queue file; it is removed so that the pipe can take its
    // path.
    QFile::remove(queuePath);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(queuePath).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(queuePath).constData(), 0600), 0);
    const HangGuard guard("A sync engine over a queue file that is a named pipe");

    // The status already names the pipe straight after the engine is built, and building it does
    // not wait on the pipe.
    h.makeEngine();
    EXPECT_EQ(h.engine->status(),
              SyncStatus::error("Could not read the queue file: it is not a regular file"));
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X")});
    // The cycle's save puts a regular file in the pipe's place, and the cycle ends idle.
    sync();
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    EXPECT_EQ(uploaded(), QStringList{"mac_X"});
    EXPECT_TRUE(QFileInfo(queuePath).isFile());
}

TEST_F(SyncEngineTest, ConcurrentRequestsRunOneCycle)
{
    startWith({call(1, "OLD")});
    appendCallHistory(h.home.callHistoryPath(), {call(2, "X")});
    // The first request of the cycle is held unanswered, which keeps the first cycle running.
    h.backend.scriptFault(h.backend.requestCount() + 1, FakeFault::held());
    auto first = h.engine->syncNow();
    ASSERT_TRUE(waitUntil([&] { return h.backend.heldCount() == 1; }));
    emit h.wake->woke(); // returns at once: a cycle is running
    // A second syncNow while the first cycle runs finishes without starting another; the status
    // still shows the first cycle.
    runTask(h.engine->syncNow());
    EXPECT_EQ(h.engine->status(), SyncStatus::syncing());
    h.backend.releaseHeld();
    runTask(std::move(first));
    EXPECT_EQ(h.engine->status(), SyncStatus::idle());
    // One cycle, one document.
    EXPECT_EQ(uploaded(), QStringList{"mac_X"});
}

TEST(SyncEngineSummaryTest, CallSummary)
{
    struct Case {
        const char* direction;
        bool answered;
        qint64 duration;
        const char* kind;
        const char* tail;
    };
    // An unanswered incoming call reads as missed; a zero duration leaves out the duration part,
    // so the text has a single separator; any direction but incoming reads as outgoing; 125
    // seconds reads as 2m5s.
    const Case cases[] = {
        {"incoming", true, 65, "Incoming call · ", " · 1m5s"},
        {"incoming", false, 0, "Missed call · ", ""},
        {"incoming", false, 45, "Missed call · ", " · 0m45s"},
        {"outgoing", false, 0, "Outgoing call · ", ""},
        {"other", true, 125, "Outgoing call · ", " · 2m5s"},
    };
    // No call, no summary.
    EXPECT_FALSE(SyncEngine::callSummary(std::nullopt));
    for (const Case& c : cases) {
        PendingCall call;
        call.direction = c.direction;
        call.answered = c.answered;
        call.durationSec = c.duration;
        call.occurredAt = QDateTime::currentDateTimeUtc();
        const QString text = *SyncEngine::callSummary(call);
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.kind))) << text.toStdString();
        if (*c.tail)
            EXPECT_TRUE(text.endsWith(QString::fromUtf8(c.tail))) << text.toStdString();
        else
            EXPECT_EQ(text.count(QStringLiteral(" · ")), 1) << text.toStdString();
    }
}

// The status line's time reads as the call rows' time, whatever the user's locale.
TEST(SyncEngineSummaryTest, TheTimeIsTheOneTimeFormat)
{
    // The default locale is kept and put back afterwards, so the change does not reach other
    // tests.
    const QLocale before;
    PendingCall call;
    call.direction = "outgoing";
    call.occurredAt = QDateTime(QDate(2026, 5, 4), QTime(14, 5), Qt::UTC);
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        // Both locales give the same text, the one formatTime makes.
        EXPECT_EQ(SyncEngine::callSummary(call)->toStdString(),
                  ("Outgoing call · " + formatTime(call.occurredAt)).toStdString());
    }
    QLocale::setDefault(before);
}
