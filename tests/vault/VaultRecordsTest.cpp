/*
 * Tests how VaultStore adds, edits, toggles and deletes records in a real vault file under a
 * scratch home. SetUp gives each test a new, unlocked vault. injectAndReopen seals a record into
 * the file while the store is locked and then unlocks, so the store reads the record as it would
 * one written elsewhere. openedRecord decrypts a stored record's text so the exact JSON written
 * can be compared. The tests pin the form of new records, round trips of awkward text, list order,
 * edits that keep every other member exactly as written, and refused changes that give a reason
 * and leave the file's bytes as they were.
 */
#include "VaultStoreFixture.h"

#include <QRegularExpression>
#include <functional>

using namespace ringlore;
using namespace ringlore::test;

namespace {

class VaultRecordsTest : public VaultStoreTest {
protected:
    void SetUp() override { store = makeVault(); }

    // Writes a record the way the phone app would, then opens the vault again.
    void injectAndReopen(const QString& collection, const QString& id, const QString& text)
    {
        // The file is changed while the store is locked, and the unlock that follows reads it
        // afresh.
        store->lock();
        injectRecord(collection, id, text);
        runTask(store->unlockAsync(passphrase));
        ASSERT_FALSE(store->isLocked());
    }

    std::unique_ptr<VaultStore> store;
};

// Anchored: upper-case hexadecimal only, in groups of 8, 4, 4, 4 and 12.
const QRegularExpression
    upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

} // namespace

TEST_F(VaultRecordsTest, NewRecordsAreCompactObjectsUnderANewUpperCaseUuid)
{
    // Adding trims the text, so the note is stored as "a note".
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("  \n a note\t\n"))));
    ASSERT_TRUE(runTask(store->addPromiseAsync(QStringLiteral(" a promise "))));
    ASSERT_TRUE(runTask(
        store->addContactAsync(QStringLiteral("  Ada  "), QStringLiteral(" +44 20 7946 0000 "))));

    const QString noteId = store->notes().at(0).id;
    EXPECT_TRUE(upperUuid.match(noteId).hasMatch()) << noteId.toStdString();
    // Compact JSON with no spaces, members in the order id, text.
    EXPECT_EQ(openedRecord(QStringLiteral("private_notes"), noteId),
              QStringLiteral("{\"id\":\"%1\",\"text\":\"a note\"}").arg(noteId));
    const QString promiseId = store->promises().at(0).id;
    // A new promise is written with done set to false explicitly.
    EXPECT_EQ(
        openedRecord(QStringLiteral("private_promises"), promiseId),
        QStringLiteral("{\"id\":\"%1\",\"text\":\"a promise\",\"done\":false}").arg(promiseId));
    const QString contactId = store->contacts().at(0).id;
    // The name is trimmed, the phone kept as typed.
    EXPECT_EQ(openedRecord(QStringLiteral("private_contacts"), contactId),
              QStringLiteral("{\"id\":\"%1\",\"name\":\"Ada\",\"phone\":\" +44 20 7946 0000 \"}")
                  .arg(contactId));
    EXPECT_NE(noteId, promiseId);
}

TEST_F(VaultRecordsTest, AwkwardTextsReadBackUnchanged)
{
    // Quotes, a backslash, a slash, a newline, the control character U+0001, an accented letter
    // and a character outside the Basic Multilingual Plane.
    const QString text =
        QStringLiteral("say \"hi\" \\ to a/b\nnext line \u0001 caf\u00e9 \U0001F600");
    ASSERT_TRUE(runTask(store->addNoteAsync(text)));
    EXPECT_EQ(store->notes().at(0).text, text);
    // Slashes are escaped as the phone app's writer escapes them.
    EXPECT_TRUE(openedRecord(QStringLiteral("private_notes"), store->notes().at(0).id)
                    .contains(QStringLiteral("a\\/b")));
    // After locking and unlocking, the text is read back from the file, not from memory.
    store->lock();
    runTask(store->unlockAsync(passphrase));
    EXPECT_EQ(store->notes().at(0).text, text);
}

TEST_F(VaultRecordsTest, ContactsByNameIgnoringCaseAndOpenPromisesFirst)
{
    // Added out of order; the list must come back in the order below.
    for (const char* name : {"bob", "Alice", "carol"})
        ASSERT_TRUE(runTask(store->addContactAsync(QString::fromUtf8(name), QString())));
    std::vector<QString> names;
    for (const VaultContactItem& c : store->contacts())
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Alice"), QStringLiteral("bob"),
                                           QStringLiteral("carol")}));

    for (const char* text : {"a", "b", "c"})
        ASSERT_TRUE(runTask(store->addPromiseAsync(QString::fromUtf8(text))));
    // Toggles the first listed promise. Once done it must move behind the two open ones.
    const QString doneId = store->promises().at(0).id;
    ASSERT_TRUE(runTask(store->togglePromiseAsync(doneId)));
    ASSERT_EQ(store->promises().size(), 3u);
    EXPECT_FALSE(store->promises()[0].done);
    EXPECT_FALSE(store->promises()[1].done);
    EXPECT_TRUE(store->promises()[2].done);
    EXPECT_EQ(store->promises()[2].id, doneId);
}

// A record written by the phone app carries members this program does not read, numbers
// that a double cannot hold and texts written in their own way: an edit changes one member
// and leaves every other exactly as it was written.
TEST_F(VaultRecordsTest, UpdateAndToggleChangeOneMemberAndKeepTheRestAsWritten)
{
    // The written form has spaces, an escaped slash, an integer too large for a double, and 1.0
    // and 2.50 written with their decimals.
    injectAndReopen(QStringLiteral("private_notes"), QStringLiteral("N1"),
                    QStringLiteral("{ \"id\": \"N1\", \"text\": \"old\", \"personRef\": \"p\\/1\", "
                                   "\"big\": 123456789012345678901234, \"f\": 1.0, "
                                   "\"nested\": {\"a\": [1, 2.50]} }"));
    ASSERT_TRUE(runTask(editNote(*store, QStringLiteral("N1"), QStringLiteral("  new text "))));
    // The edit rewrites the record compactly, yet keeps each other member's text: the escaped
    // slash, every digit of the large integer, 1.0 and 2.50.
    EXPECT_EQ(openedRecord(QStringLiteral("private_notes"), QStringLiteral("N1")),
              QStringLiteral("{\"id\":\"N1\",\"text\":\"  new text \",\"personRef\":\"p\\/1\","
                             "\"big\":123456789012345678901234,\"f\":1.0,"
                             "\"nested\":{\"a\":[1,2.50]}}"));
    ASSERT_EQ(store->notes().size(), 1u);
    // Unlike adding, editing does not trim, and the escaped slash reads back as "p/1".
    EXPECT_EQ(store->notes()[0], (VaultNoteItem{QStringLiteral("N1"), QStringLiteral("  new text "),
                                                QStringLiteral("p/1"), QString()}));

    // This record has no id member, so its key P1 names it; "due" is 2^64.
    injectAndReopen(QStringLiteral("private_promises"), QStringLiteral("P1"),
                    QStringLiteral("{\"text\":\"t\",\"due\":18446744073709551616}"));
    ASSERT_TRUE(runTask(store->togglePromiseAsync(QStringLiteral("P1"))));
    // A missing done member is added at the end.
    EXPECT_EQ(openedRecord(QStringLiteral("private_promises"), QStringLiteral("P1")),
              QStringLiteral("{\"text\":\"t\",\"due\":18446744073709551616,\"done\":true}"));
    // A second toggle rewrites done where it already is.
    ASSERT_TRUE(runTask(store->togglePromiseAsync(QStringLiteral("P1"))));
    EXPECT_EQ(openedRecord(QStringLiteral("private_promises"), QStringLiteral("P1")),
              QStringLiteral("{\"text\":\"t\",\"due\":18446744073709551616,\"done\":false}"));
}

TEST_F(VaultRecordsTest, ToggleNegatesWhatTheReaderCallsDone)
{
    // Only true, 1 and 1.0 count as done and toggle to false. 0, 2, the string "true" and null
    // count as not done, so toggling writes true.
    const std::pair<const char*, const char*> cases[] = {
        {"true", "false"}, {"1", "false"}, {"1.0", "false"},     {"false", "true"},
        {"0", "true"},     {"2", "true"},  {"\"true\"", "true"}, {"null", "true"},
    };
    for (const auto& [stored, toggled] : cases) {
        SCOPED_TRACE(stored);
        // Each case replaces the record under the same key P.
        injectAndReopen(QStringLiteral("private_promises"), QStringLiteral("P"),
                        QStringLiteral("{\"done\":%1}").arg(QString::fromUtf8(stored)));
        ASSERT_TRUE(runTask(store->togglePromiseAsync(QStringLiteral("P"))));
        // The record holds only done, so the result must be exactly that member.
        EXPECT_EQ(openedRecord(QStringLiteral("private_promises"), QStringLiteral("P")),
                  QStringLiteral("{\"done\":%1}").arg(QString::fromUtf8(toggled)));
    }
}

// JSON readers take the last of repeated members; an edit writes one member in its place.
TEST_F(VaultRecordsTest, RepeatedMemberIsWrittenOnceWhereReadersFindIt)
{
    // "text" appears twice, and the second value is the one read.
    injectAndReopen(QStringLiteral("private_notes"), QStringLiteral("N"),
                    QStringLiteral("{\"text\":\"first\",\"a\":1,\"text\":\"second\",\"b\":2}"));
    EXPECT_EQ(store->notes().at(0).text, QStringLiteral("second"));
    ASSERT_TRUE(runTask(editNote(*store, QStringLiteral("N"), QStringLiteral("third"))));
    // The first "text" is dropped and the new value takes the place of the last, between a and b.
    EXPECT_EQ(openedRecord(QStringLiteral("private_notes"), QStringLiteral("N")),
              QStringLiteral("{\"a\":1,\"text\":\"third\",\"b\":2}"));
}

// A change that is not kept stores nothing and says why, so that no editor takes it for saved.
TEST_F(VaultRecordsTest, ChangesThatAreNotKeptStoreNothingAndSayWhy)
{
    // A record whose text is an array, not an object, so no reader takes it as a note.
    injectAndReopen(QStringLiteral("private_notes"), QStringLiteral("array"),
                    QStringLiteral("[1,2]"));
    const QString nothing = QStringLiteral("There is nothing to save.");
    const QString gone = QStringLiteral(
        "The item was changed or deleted in another copy of Ringlore, so this change was not "
        "saved.");
    const struct {
        const char* name;
        std::function<QCoro::Task<bool>(VaultStore&)> change;
        QString why;
    } cases[] = {
        {"blank note", [](VaultStore& s) { return s.addNoteAsync(QStringLiteral(" \n\t ")); },
         nothing},
        {"empty promise", [](VaultStore& s) { return s.addPromiseAsync(QString()); }, nothing},
        {"blank contact name",
         [](VaultStore& s) {
             return s.addContactAsync(QStringLiteral("   "), QStringLiteral("123"));
         },
         nothing},
        {"update of a missing note",
         [](VaultStore& s) { return editNote(s, QStringLiteral("missing"), QStringLiteral("x")); },
         gone},
        {"toggle of a missing promise",
         [](VaultStore& s) { return s.togglePromiseAsync(QStringLiteral("missing")); }, gone},
        {"update of a record that is not an object",
         [](VaultStore& s) { return editNote(s, QStringLiteral("array"), QStringLiteral("x")); },
         QStringLiteral("The item could not be read.")},
    };
    // Taken once: every case must leave these exact bytes.
    const QByteArray before = fileBytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the error, so each case is checked against the reason it set itself.
        store->setError(std::nullopt);
        EXPECT_FALSE(runTask(c.change(*store)));
        EXPECT_EQ(store->error(), c.why);
        EXPECT_EQ(fileBytes(), before);
        // The array record is not listed, and nothing was added.
        EXPECT_TRUE(store->notes().empty());
    }
}

TEST_F(VaultRecordsTest, DeleteNeedsAnUnlockedStore)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("n"))));
    const QString id = store->notes().at(0).id;
    store->lock();
    const QByteArray before = fileBytes();
    // A locked store refuses to delete, says why and leaves the file as it was.
    EXPECT_FALSE(runTask(store->deleteRecordAsync(QStringLiteral("private_notes"), id)));
    EXPECT_EQ(store->error(), QStringLiteral("The Private Space is locked."));
    EXPECT_EQ(fileBytes(), before);

    runTask(store->unlockAsync(passphrase));
    // Deleting an unknown id succeeds and removes nothing.
    EXPECT_TRUE(runTask(
        store->deleteRecordAsync(QStringLiteral("private_notes"), QStringLiteral("no such"))));
    EXPECT_EQ(store->notes().size(), 1u);
    EXPECT_TRUE(runTask(store->deleteRecordAsync(QStringLiteral("private_notes"), id)));
    EXPECT_TRUE(store->notes().empty());
}

TEST_F(VaultRecordsTest, ChangesAnnounceEveryListAndKeepTheErrorText)
{
    // Set beforehand: a change that succeeds must leave this text as it is.
    store->setError(QStringLiteral("earlier"));
    // These spies watch lists other than notes: adding a note must still announce each of them
    // once.
    QSignalSpy contacts(store.get(), &VaultStore::contactsChanged);
    QSignalSpy audios(store.get(), &VaultStore::audiosChanged);
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("n"))));
    EXPECT_EQ(contacts.count(), 1);
    EXPECT_EQ(audios.count(), 1);
    EXPECT_EQ(store->error(), QStringLiteral("earlier"));
}
