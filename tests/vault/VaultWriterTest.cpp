// How the stores' changes reach the vault file through its writer: in the order they were made,
// against the record as it stands when written, never over another copy's change, and whether
// or not the store that made them is still there.
#include "VaultStoreFixture.h"
#include "support/LockHolder.h"
#include "support/SyncSpy.h"
#include "vault/LostChanges.h"

#include <QStringList>
#include <QTest>
#include <QThread>
#include <functional>

using namespace ringlore;
using namespace ringlore::test;

namespace {

const QString changedInAnotherCopy = QStringLiteral(
    "The item was changed or deleted in another copy of Ringlore, so this change was not saved.");

class VaultWriterTest : public VaultStoreTest {
protected:
    // The vault unlocked as another copy of the program holds it, with a writer of its own.
    std::unique_ptr<VaultStore> otherCopy()
    {
        std::unique_ptr<VaultStore> other =
            makeStore(cheapKdf, std::make_shared<VaultWriter>(vaultPath()));
        runTask(other->unlockAsync(passphrase));
        EXPECT_FALSE(other->isLocked());
        return other;
    }

    // The vault as the file holds it, unlocked afresh.
    std::unique_ptr<VaultStore> fromFile()
    {
        std::unique_ptr<VaultStore> store = makeStore();
        runTask(store->unlockAsync(passphrase));
        EXPECT_FALSE(store->isLocked());
        return store;
    }

    QString folder() const { return QFileInfo(vaultPath()).path(); }

    static QStringList noteTexts(const VaultStore& store)
    {
        QStringList texts;
        for (const VaultNoteItem& note : store.notes())
            texts.append(note.text);
        texts.sort();
        return texts;
    }
};

// A change of one record by a copy of the program, made from the lists it shows.
using RecordChange = std::function<QCoro::Task<bool>(VaultStore&)>;

QCoro::Task<bool> editNote(VaultStore& store, QString text)
{
    return ringlore::test::editNote(store, store.notes().at(0).id, std::move(text));
}

QCoro::Task<bool> deleteNote(VaultStore& store)
{
    return store.deleteRecordAsync(QStringLiteral("private_notes"), store.notes().at(0).id);
}

QCoro::Task<bool> togglePromise(VaultStore& store)
{
    return store.togglePromiseAsync(store.promises().at(0).id);
}

QCoro::Task<bool> deletePromise(VaultStore& store)
{
    return store.deleteRecordAsync(QStringLiteral("private_promises"), store.promises().at(0).id);
}

} // namespace

// Two copies show the same record; one changes it, then the other, which still shows it as it
// was. The first change stays: the second is not saved, its copy says so and then shows the
// first one's version, and the file holds it.
TEST_F(VaultWriterTest, ASecondCopysChangeOfTheSameRecordNeverWritesOverTheFirst)
{
    const struct {
        const char* name;
        RecordChange first;
        RecordChange second;
    } cases[] = {
        {"delete, then edit", deleteNote,
         [](VaultStore& s) { return editNote(s, QStringLiteral("second's")); }},
        {"edit, then delete", [](VaultStore& s) { return editNote(s, QStringLiteral("first's")); },
         deleteNote},
        {"edit, then edit", [](VaultStore& s) { return editNote(s, QStringLiteral("first's")); },
         [](VaultStore& s) { return editNote(s, QStringLiteral("second's")); }},
        {"toggle, then delete", togglePromise, deletePromise},
        {"delete, then toggle", deletePromise, togglePromise},
        {"toggle, then toggle", togglePromise, togglePromise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> first = makeVault();
        ASSERT_TRUE(runTask(first->addNoteAsync(QStringLiteral("original"))));
        ASSERT_TRUE(runTask(first->addPromiseAsync(QStringLiteral("call back"))));
        std::unique_ptr<VaultStore> second = otherCopy();

        EXPECT_TRUE(runTask(c.first(*first)));
        EXPECT_FALSE(runTask(c.second(*second)));
        EXPECT_EQ(second->error(), changedInAnotherCopy);
        EXPECT_FALSE(first->error());
        const std::unique_ptr<VaultStore> reread = fromFile();
        for (const VaultStore* store : {second.get(), reread.get()}) {
            EXPECT_EQ(notesById(*store), notesById(*first));
            EXPECT_EQ(store->promises(), first->promises());
        }
    }
}

// Changes made one after the other, before any is written, are written in that order, each
// made from what the one before it shows: two toggles cancel out, and a toggle does not bring
// back the promise deleted after it. So it goes also when another copy wrote the file while
// they waited, and that copy's records are shown beside them. Those that waited together are
// written together, in one write.
TEST_F(VaultWriterTest, ChangesMadeBeforeAnyIsWrittenAreWrittenInTheirOrder)
{
    for (const bool anotherCopyWrote : {false, true}) {
        SCOPED_TRACE(anotherCopyWrote ? "another copy wrote meanwhile" : "alone");
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> store = makeVault();
        ASSERT_TRUE(runTask(store->addPromiseAsync(QStringLiteral("call back"))));
        const QString promise = store->promises().at(0).id;

        QStringList notes;
        {
            const SyncSpy writes;
            // Nothing is written until the changes were all made.
            LockHolder other(folder());
            ASSERT_TRUE(other.isHolding());
            QCoro::Task<bool> flip = store->togglePromiseAsync(promise);
            EXPECT_TRUE(store->promises().at(0).done); // shown at once
            QCoro::Task<bool> flipBack = store->togglePromiseAsync(promise);
            EXPECT_FALSE(store->promises().at(0).done);
            QCoro::Task<bool> flipAgain = store->togglePromiseAsync(promise);
            QCoro::Task<bool> added = store->addNoteAsync(QStringLiteral("mine"));
            QCoro::Task<bool> deleted =
                store->deleteRecordAsync(QStringLiteral("private_promises"), promise);
            EXPECT_TRUE(store->promises().empty());
            if (anotherCopyWrote) {
                injectRecord(QStringLiteral("private_notes"), QStringLiteral("THEIRS"),
                             QStringLiteral("{\"id\":\"THEIRS\",\"text\":\"theirs\"}"));
                notes.append(QStringLiteral("theirs"));
            }
            other.release();
            for (QCoro::Task<bool>* change : {&flip, &flipBack, &flipAgain, &added, &deleted})
                EXPECT_TRUE(runTask(std::move(*change)));
            EXPECT_EQ(writes.writes(), 1);
        }
        notes.append(QStringLiteral("mine"));
        notes.sort();
        EXPECT_FALSE(store->error());
        const std::unique_ptr<VaultStore> reread = fromFile();
        for (const VaultStore* shown : {store.get(), reread.get()}) {
            EXPECT_TRUE(shown->promises().empty());
            EXPECT_EQ(noteTexts(*shown), notes);
        }
    }
}

// While another copy of the program holds the file's lock a change waits for it, shown in the
// lists, and is written once the lock is let go. When the lock is held longer than a change
// may wait, the change is taken back and the error says why.
TEST_F(VaultWriterTest, AChangeWaitsForAnotherCopyHoldingTheFile)
{
    std::unique_ptr<VaultStore> store = makeVault();
    const QByteArray before = fileBytes();
    {
        LockHolder other(folder());
        ASSERT_TRUE(other.isHolding());
        QCoro::Task<bool> added = store->addNoteAsync(QStringLiteral("waited"));
        EXPECT_EQ(noteTexts(*store), QStringList{"waited"});
        QCoreApplication::processEvents();
        EXPECT_EQ(fileBytes(), before);
        other.release();
        EXPECT_TRUE(runTask(std::move(added)));
    }
    EXPECT_EQ(noteTexts(*fromFile()), QStringList{"waited"});

    store = makeStore(cheapKdf, nullptr, std::chrono::milliseconds(100));
    runTask(store->unlockAsync(passphrase));
    const QByteArray written = fileBytes();
    {
        LockHolder other(folder());
        ASSERT_TRUE(other.isHolding());
        EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("given up"))));
    }
    EXPECT_EQ(store->error(), QStringLiteral("Another copy of Ringlore kept the Private Space "
                                             "busy, so the change was not saved."));
    EXPECT_EQ(noteTexts(*store), QStringList{"waited"});
    EXPECT_EQ(fileBytes(), written);
}

// A change is written even when the user locked the vault or left it (the store went) while it
// waited; the next unlock, begun while it still waits, reads the file after it.
TEST_F(VaultWriterTest, AChangeOutlivesTheStoreThatMadeIt)
{
    for (const bool storeGoes : {false, true}) {
        SCOPED_TRACE(storeGoes ? "store gone" : "store locked");
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> store = makeVault();
        std::unique_ptr<VaultStore> next = makeStore();
        {
            LockHolder other(folder());
            ASSERT_TRUE(other.isHolding());
            QCoro::Task<bool> added = store->addNoteAsync(QStringLiteral("kept"));
            if (storeGoes)
                store.reset();
            else
                store->lock();
            QCoro::Task<void> unlock = next->unlockAsync(passphrase);
            other.release();
            EXPECT_TRUE(runTask(std::move(added)));
            runTask(std::move(unlock));
        }
        EXPECT_EQ(noteTexts(*next), QStringList{"kept"});
        EXPECT_EQ(noteTexts(*fromFile()), QStringList{"kept"});
    }
}

// A vault left while its file is written, before anyone saw its recovery key, is not kept; the
// writer removes only the file that vault's setup wrote.
TEST_F(VaultWriterTest, ANewVaultLeftBeforeItsKeyWasShownIsNotKept)
{
    std::unique_ptr<VaultStore> store = makeStore();
    {
        LockHolder other(folder());
        ASSERT_TRUE(other.isHolding());
        QCoro::Task<void> setup = store->setupAsync(passphrase, passphrase);
        store->lock();
        other.release();
        runTask(std::move(setup));
    }
    waitForVaultWrites();
    EXPECT_FALSE(QFile::exists(vaultPath()));
    EXPECT_FALSE(store->lastRecoveryKey());

    const auto writer = std::make_shared<VaultWriter>(vaultPath());
    const VaultKeyring keyring = VaultCrypto().createKeyring(passphrase, cheapKdf).keyring;
    ASSERT_EQ(writer->create(1, keyring, std::chrono::seconds(30)).takeResult().status,
              VaultWriter::Status::written);
    writer->discard(2, std::chrono::seconds(30));
    waitForVaultWrites();
    EXPECT_TRUE(QFile::exists(vaultPath())) << "another author's discard removes nothing";
    writer->discard(1, std::chrono::seconds(30));
    waitForVaultWrites();
    EXPECT_FALSE(QFile::exists(vaultPath()));
}

namespace {

// A write that throws, as one that finds no memory would.
ssize_t throwingWrite(int, const iovec*, int)
{
    throw std::bad_alloc();
}

} // namespace

// Whatever goes wrong on the writer's thread ends the change as a failure that says why, and
// the program goes on: a write that throws, a file put in place that is larger than memory.
// The next change over a file that reads again is written.
TEST_F(VaultWriterTest, NothingGoingWrongOnTheWritersThreadEndsTheProgram)
{
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> mend;
        QString error;
    } cases[] = {
        {"a write that throws", [] { AtomicFile::setWrite(&throwingWrite); },
         [] { AtomicFile::setWrite(&::writev); }, QStringLiteral("Could not save vault")},
        {"a file larger than memory",
         [this] { ASSERT_TRUE(QFile::resize(vaultPath(), qint64(1) << 40)); },
         [this] { ASSERT_TRUE(QFile::resize(vaultPath(), 0)); },
         QStringLiteral("The Private Space's file was replaced by one too large to read, so the "
                        "change was not saved.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> store = makeVault();
        ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("kept"))));
        const QByteArray before = fileBytes();
        c.spoil();
        EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("not written"))));
        EXPECT_EQ(store->error(), c.error);
        EXPECT_EQ(noteTexts(*store), QStringList{"kept"});
        c.mend();
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("vault.json")});
        writeFile(before);
        EXPECT_TRUE(runTask(store->addNoteAsync(QStringLiteral("written"))));
        EXPECT_EQ(noteTexts(*fromFile()), (QStringList{"kept", "written"}));
    }
}

// A program that replaces the file without taking its lock (a sync client) while a change is
// written, or just after, is not written over: the change is made again over what it wrote.
TEST_F(VaultWriterTest, AProgramThatReplacesTheFileWithoutItsLockIsNotWrittenOver)
{
    for (const SyncSpy::At at : {SyncSpy::At::file, SyncSpy::At::folder}) {
        SCOPED_TRACE(at == SyncSpy::At::file ? "while it is written" : "just after");
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> store = makeVault();
        {
            const SyncSpy theirs(at, [this] {
                injectRecord(QStringLiteral("private_notes"), QStringLiteral("THEIRS"),
                             QStringLiteral("{\"id\":\"THEIRS\",\"text\":\"theirs\"}"));
            });
            EXPECT_TRUE(runTask(store->addNoteAsync(QStringLiteral("mine"))));
        }
        EXPECT_TRUE(runTask(store->addNoteAsync(QStringLiteral("next"))));
        EXPECT_FALSE(store->error());
        const std::unique_ptr<VaultStore> reread = fromFile();
        for (const VaultStore* shown : {store.get(), reread.get()})
            EXPECT_EQ(noteTexts(*shown), (QStringList{"mine", "next", "theirs"}));
    }
}

// A change that is not kept after its store was locked or left is told by the next unlock of
// the vault in this program, with its kind and why; nothing else is.
TEST_F(VaultWriterTest, AChangeNotKeptAfterTheVaultWasLeftIsToldAtTheNextUnlock)
{
    for (const bool storeGoes : {false, true}) {
        SCOPED_TRACE(storeGoes ? "store gone" : "store locked");
        QFile::remove(vaultPath());
        makeVault();
        std::unique_ptr<VaultStore> store =
            makeStore(cheapKdf, nullptr, std::chrono::milliseconds(100));
        runTask(store->unlockAsync(passphrase));
        {
            LockHolder other(folder());
            ASSERT_TRUE(other.isHolding());
            QCoro::Task<bool> added = store->addNoteAsync(QStringLiteral("lost"));
            if (storeGoes)
                store.reset();
            else
                store->lock();
            EXPECT_FALSE(runTask(std::move(added)));
        }
        if (storeGoes)
            store = makeStore();
        runTask(store->unlockAsync(passphrase));
        EXPECT_TRUE(store->notes().empty());
        EXPECT_EQ(store->error(),
                  QStringLiteral("A change to a private note made before the Private Space was "
                                 "locked was not saved: another copy of Ringlore kept the "
                                 "Private Space busy."));
        store->lock();
        runTask(store->unlockAsync(passphrase));
        EXPECT_FALSE(store->error()) << "told once";
    }
}

// The vault's folder may be a link to a place of the user's own: a change lost through the link
// is told at the next unlock through the folder itself.
TEST_F(VaultWriterTest, AChangeNotKeptIsToldThroughALinkToItsFolderToo)
{
    makeVault();
    const QString linked = home.path() + QStringLiteral("/linked");
    ASSERT_TRUE(QFile::link(folder(), linked));
    std::unique_ptr<VaultStore> throughLink =
        makeStore(cheapKdf, std::make_shared<VaultWriter>(linked + QStringLiteral("/vault.json")),
                  std::chrono::milliseconds(100));
    runTask(throughLink->unlockAsync(passphrase));
    {
        LockHolder other(folder());
        ASSERT_TRUE(other.isHolding());
        QCoro::Task<bool> added = throughLink->addNoteAsync(QStringLiteral("lost"));
        throughLink->lock();
        EXPECT_FALSE(runTask(std::move(added)));
    }
    const std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    EXPECT_EQ(store->error(),
              QStringLiteral("A change to a private note made before the Private Space was "
                             "locked was not saved: another copy of Ringlore kept the Private "
                             "Space busy."));
}

// A change made over an earlier change of this program that was not kept is not kept either,
// and says so: no other copy is to blame. Here the first waits for another copy's lock in
// vain, and the second, made meanwhile, gets the lock once that copy lets go.
TEST_F(VaultWriterTest, AChangeOverAnEarlierOneThatWasNotKeptNamesThatOne)
{
    const auto writer = std::make_shared<VaultWriter>(vaultPath());
    std::unique_ptr<VaultStore> store = makeStore(cheapKdf, writer, std::chrono::seconds(1));
    runTask(store->setupAsync(passphrase, passphrase));
    ASSERT_TRUE(runTask(store->addPromiseAsync(QStringLiteral("call back"))));
    const QString promise = store->promises().at(0).id;
    const QByteArray before = fileBytes();

    LockHolder other(folder());
    ASSERT_TRUE(other.isHolding());
    QCoro::Task<bool> first = store->togglePromiseAsync(promise);
    // The second comes while the first waits on its own.
    while (writer->activity() != VaultWriter::Activity::waitingForLock)
        QThread::yieldCurrentThread();
    QCoro::Task<bool> second = store->togglePromiseAsync(promise);
    EXPECT_FALSE(runTask(std::move(first)));
    EXPECT_EQ(store->error(), QStringLiteral("Another copy of Ringlore kept the Private Space "
                                             "busy, so the change was not saved."));
    other.release();
    EXPECT_FALSE(runTask(std::move(second)));
    EXPECT_EQ(store->error(), QStringLiteral("An earlier change to this item was not saved, so "
                                             "this one was not either."));
    EXPECT_FALSE(store->promises().at(0).done);
    EXPECT_EQ(fileBytes(), before);
}

// While the program quits a change waits for another copy's lock as long as it takes, not for
// its bound: the user decides when to give up.
TEST_F(VaultWriterTest, QuittingAChangeWaitsForAnotherCopyAsLongAsItTakes)
{
    makeVault();
    std::unique_ptr<VaultStore> store = makeStore(cheapKdf, nullptr, std::chrono::milliseconds(50));
    runTask(store->unlockAsync(passphrase));
    LockHolder other(folder());
    ASSERT_TRUE(other.isHolding());
    QCoro::Task<bool> added = store->addNoteAsync(QStringLiteral("waited"));
    VaultWriter::waitWithoutBound();
    QTest::qWait(500); // ten of its bounds
    EXPECT_EQ(VaultWriter::progress().changes, 1);
    EXPECT_FALSE(store->error());
    other.release();
    EXPECT_TRUE(runTask(std::move(added)));
    EXPECT_EQ(noteTexts(*fromFile()), QStringList{"waited"});
}

// Quit Without Saving gives up the changes that wait: that is no news to the user, and nothing
// is kept to be told.
TEST_F(VaultWriterTest, AChangeGivenUpOnQuittingIsNotTold)
{
    makeVault();
    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    LockHolder other(folder());
    ASSERT_TRUE(other.isHolding());
    QCoro::Task<bool> added = store->addNoteAsync(QStringLiteral("given up"));
    store->lock();
    VaultWriter::abandonAll();
    EXPECT_FALSE(runTask(std::move(added)));
    EXPECT_EQ(LostChanges::instance().takeAll(), QStringList());
}
