#include "VaultStoreFixture.h"
#include "support/FailingSync.h"
#include "support/HangGuard.h"
#include "vault/VaultAuthError.h"

#include <QJsonArray>
#include <cerrno>
#include <optional>
#include <ranges>
#include <string_view>
#include <sys/stat.h>
#include <sys/uio.h>

using namespace ringlore;
using namespace ringlore::test;

namespace {

class VaultFileTest : public VaultStoreTest {
protected:
    // Replaces the file's records by legacy entries sealed with the vault's key.
    void writeLegacyFile(const QJsonArray& entries)
    {
        QJsonObject file = fileObject();
        file.remove(QStringLiteral("records"));
        file.insert(QStringLiteral("entries"), entries);
        writeFile(QJsonDocument(file).toJson());
    }

    QJsonObject legacyEntry(const QString& opened, const QJsonValue& ownId = QJsonValue())
    {
        QJsonObject entry{
            {QStringLiteral("sealed"), VaultCrypto().sealString(opened, masterKey())}};
        if (!ownId.isUndefined() && !ownId.isNull())
            entry.insert(QStringLiteral("id"), ownId);
        return entry;
    }

    QString legacyPath() const { return vaultPath() + QStringLiteral(".legacy"); }
};

// Fails the writes of the files whose names start with a prefix, as a full disk would, for the
// life of the object; other files are written as ever.
class FailingWritesOf {
public:
    explicit FailingWritesOf(QString prefix) : m_saved(AtomicFile::setWrite(&write))
    {
        s_prefix = std::move(prefix);
    }
    ~FailingWritesOf() { AtomicFile::setWrite(m_saved); }
    FailingWritesOf(const FailingWritesOf&) = delete;
    FailingWritesOf& operator=(const FailingWritesOf&) = delete;

private:
    static ssize_t write(int fd, const iovec* buffers, int count)
    {
        const QString written =
            QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
        if (QFileInfo(written).fileName().startsWith(s_prefix)) {
            errno = ENOSPC;
            return -1;
        }
        return ::writev(fd, buffers, count);
    }

    inline static QString s_prefix;
    AtomicFile::Write m_saved;
};

} // namespace

TEST_F(VaultFileTest, NewVaultFileIsPrivatePrettyJsonWithKeyringAndNoRecords)
{
    std::unique_ptr<VaultStore> store = makeVault();
    EXPECT_EQ(permissionBits(vaultPath()), 0600);
    EXPECT_EQ(permissionBits(QFileInfo(vaultPath()).path()), 0700);
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.contains("\n    \"keyring\": "));

    const QJsonObject file = fileObject();
    EXPECT_EQ(file.value(QStringLiteral("v")), QJsonValue(1));
    EXPECT_EQ(file.value(QStringLiteral("records")), QJsonValue(QJsonObject()));
    EXPECT_FALSE(file.contains(QStringLiteral("entries")));
    const VaultKeyring keyring =
        VaultCrypto::decodeKeyring(file.value(QStringLiteral("keyring")).toString());
    EXPECT_EQ(keyring.kdf, cheapKdf);

    // Nothing but the file is left in the directory after writes.
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("n"))));
    EXPECT_EQ(QDir(QFileInfo(vaultPath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("vault.json")});
    EXPECT_EQ(permissionBits(vaultPath()), 0600);
}

TEST_F(VaultFileTest, CollectionLeavesTheFileWithItsLastRecord)
{
    std::unique_ptr<VaultStore> store = makeVault();
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("only"))));
    EXPECT_EQ(fileRecords(QStringLiteral("private_notes")).size(), 1);
    ASSERT_TRUE(
        runTask(store->deleteRecordAsync(QStringLiteral("private_notes"), store->notes()[0].id)));
    EXPECT_FALSE(fileObject()
                     .value(QStringLiteral("records"))
                     .toObject()
                     .contains(QStringLiteral("private_notes")));
    EXPECT_TRUE(store->notes().empty());
}

// What the file holds beside readable records survives every save untouched: collections
// unknown here, records that no longer open, and values of another type, which must not
// cost the records beside them.
TEST_F(VaultFileTest, ValuesThatAreNotRecordsOfTheFiveAreKeptThroughSaves)
{
    runTask(makeVault()->addNoteAsync(QStringLiteral("readable")));
    injectRecord(QStringLiteral("phone_only"), QStringLiteral("F1"),
                 QStringLiteral("{\"id\":\"F1\",\"x\":1}"));
    setFileRecord(
        QStringLiteral("private_notes"), QStringLiteral("damaged"),
        QStringLiteral("{\"n\":\"AAAAAAAAAAAAAAAA\",\"c\":\"AAAAAAAAAAAAAAAAAAAAAA==\"}"));
    setFileRecord(QStringLiteral("private_notes"), QStringLiteral("number"), 5);
    setFileRecord(QStringLiteral("private_notes"), QStringLiteral("nested"),
                  QJsonObject{{QStringLiteral("a"), QJsonArray{1, 2}}});
    QJsonObject file = fileObject();
    QJsonObject records = file.value(QStringLiteral("records")).toObject();
    records.insert(QStringLiteral("odd_collection"), QJsonArray{1, QStringLiteral("two")});
    file.insert(QStringLiteral("records"), records);
    writeFile(QJsonDocument(file).toJson());
    const QJsonObject before = fileObject().value(QStringLiteral("records")).toObject();

    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes()[0].text, QStringLiteral("readable"));

    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("second"))));
    const QJsonObject after = fileObject().value(QStringLiteral("records")).toObject();
    for (const QString& collection :
         {QStringLiteral("phone_only"), QStringLiteral("odd_collection")})
        EXPECT_EQ(after.value(collection), before.value(collection)) << collection.toStdString();
    const QJsonObject notes = after.value(QStringLiteral("private_notes")).toObject();
    EXPECT_EQ(notes.size(), before.value(QStringLiteral("private_notes")).toObject().size() + 1);
    for (const QString& id :
         {QStringLiteral("damaged"), QStringLiteral("number"), QStringLiteral("nested")})
        EXPECT_EQ(notes.value(id),
                  before.value(QStringLiteral("private_notes")).toObject().value(id));
    EXPECT_EQ(store->notes().size(), 2u);
}

TEST_F(VaultFileTest, LegacyEntriesBecomeNotesOnceAndTheOldFileIsKept)
{
    makeVault();
    writeLegacyFile({
        legacyEntry(QStringLiteral("{\"title\":\"Title\",\"body\":\"Body\",\"id\":\"E1\"}")),
        legacyEntry(QStringLiteral("{\"title\":\"Only title\"}"), QStringLiteral("E2")),
        legacyEntry(QStringLiteral("{\"body\":\"Only body\",\"id\":\"E3\"}"), QStringLiteral("X")),
        legacyEntry(QStringLiteral("{\"title\":\"\",\"body\":\"\",\"id\":\"E4\"}")),
        legacyEntry(QStringLiteral("{\"title\":5,\"body\":\"Not a string title\",\"id\":\"\"}")),
        legacyEntry(QStringLiteral("[\"not an object\"]"), QStringLiteral("E6")),
        QJsonObject{{QStringLiteral("sealed"), QStringLiteral("damaged")},
                    {QStringLiteral("id"), QStringLiteral("E7")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("E8")}},
    });
    const QByteArray legacyBytes = fileBytes();

    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    waitForVaultWrites();
    const std::map<QString, QString> expected{
        {QStringLiteral("E1"), QStringLiteral("Title\n\nBody")},
        {QStringLiteral("E2"), QStringLiteral("Only title")},
        {QStringLiteral("E3"), QStringLiteral("Only body")},
        // An empty id of its own is still its id; the store lists the record id instead.
        {QString(), QStringLiteral("Not a string title")},
    };
    std::map<QString, QString> notes;
    for (const auto& id : fileRecords(QStringLiteral("private_notes")).keys())
        notes[id] =
            QJsonDocument::fromJson(openedRecord(QStringLiteral("private_notes"), id).toUtf8())
                .object()
                .value(QStringLiteral("text"))
                .toString();
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(notesById(*store), expected);
    EXPECT_EQ(openedRecord(QStringLiteral("private_notes"), QStringLiteral("E1")),
              QStringLiteral("{\"id\":\"E1\",\"text\":\"Title\\n\\nBody\"}"));
    EXPECT_FALSE(fileObject().contains(QStringLiteral("entries")));

    QFile copy(legacyPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), legacyBytes);
    EXPECT_EQ(permissionBits(legacyPath()), 0600);

    // Converted once: the next unlock finds plain records.
    const QByteArray converted = fileBytes();
    store->lock();
    runTask(store->unlockAsync(passphrase));
    EXPECT_EQ(notesById(*store), expected);
    EXPECT_EQ(fileBytes(), converted);
}

// Another program may write the vault in the old form while it is open here. Only this store
// holds the key its entries open with: it converts them as an unlock does, and the changes
// that met them are written after them, in their order. No entry is dropped unread.
TEST_F(VaultFileTest, OldFormatNotesAnotherProgramWritesWhileOpenAreConvertedAndKept)
{
    std::unique_ptr<VaultStore> store = makeVault();
    writeLegacyFile({legacyEntry(QStringLiteral("{\"title\":\"Theirs\",\"id\":\"E1\"}"))});
    const QByteArray legacyBytes = fileBytes();

    QCoro::Task<bool> first = store->addNoteAsync(QStringLiteral("first"));
    QCoro::Task<bool> second = store->addNoteAsync(QStringLiteral("second"));
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_TRUE(runTask(std::move(second)));
    EXPECT_FALSE(store->error());

    const std::map<QString, QString> shown = notesById(*store);
    EXPECT_EQ(shown.at(QStringLiteral("E1")), QStringLiteral("Theirs"));
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_FALSE(fileObject().contains(QStringLiteral("entries")));
    EXPECT_EQ(fileRecords(QStringLiteral("private_notes")).keys(),
              QStringList(std::views::keys(shown).begin(), std::views::keys(shown).end()));
    QFile copy(legacyPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), legacyBytes);
    std::unique_ptr<VaultStore> reread = makeStore();
    runTask(reread->unlockAsync(passphrase));
    EXPECT_EQ(notesById(*reread), shown);
}

// A write its program did not finish (it crashed, or the power went) leaves its half-written
// copy beside the file; the next write removes such copies of the file and of its old-format
// copy, and nothing else.
TEST_F(VaultFileTest, WhatAWriteCutShortLeftIsRemovedBeforeTheNextWrite)
{
    std::unique_ptr<VaultStore> store = makeVault();
    const QDir folder = QFileInfo(vaultPath()).dir();
    for (const char* name :
         {".vault.json.ringlore-Ab12Cd.tmp", ".vault.json.legacy.ringlore-zz9Y0x.tmp",
          "vault.json.legacy", ".vault.json.legacy-2.ringlore-Qr5tU1.tmp", "vault.json.backup",
          ".vault.json.ringlore-backup", ".VAULT.JSON.RINGLORE-AB12CD.TMP"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("written in part");
    }
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("n"))));
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden),
              (QStringList{".VAULT.JSON.RINGLORE-AB12CD.TMP", ".vault.json.ringlore-backup",
                           "vault.json", "vault.json.backup", "vault.json.legacy"}));
}

// An earlier copy of an old-format file may hold the only trace of entries that did not open:
// a conversion never writes over it, and keeps its own copy beside the ones before it.
TEST_F(VaultFileTest, EachConversionKeepsItsOldFileBesideTheEarlierCopies)
{
    makeVault();
    const QByteArray earlier = "an earlier copy, with entries that did not open";
    {
        QFile file(legacyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    for (const QString& suffix : {QStringLiteral("-2"), QStringLiteral("-3")}) {
        SCOPED_TRACE(suffix.toStdString());
        writeLegacyFile(
            {legacyEntry(QStringLiteral("{\"title\":\"t\",\"id\":\"E%1\"}").arg(suffix))});
        const QByteArray legacyBytes = fileBytes();
        std::unique_ptr<VaultStore> store = makeStore();
        runTask(store->unlockAsync(passphrase));
        waitForVaultWrites();
        EXPECT_FALSE(fileObject().contains(QStringLiteral("entries")));
        QFile copy(legacyPath() + suffix);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), legacyBytes);
        EXPECT_EQ(permissionBits(copy.fileName()), 0600);
    }
    QFile copy(legacyPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), earlier);
}

TEST_F(VaultFileTest, LegacyEntryWithoutAnyIdGetsANewOne)
{
    makeVault();
    writeLegacyFile({legacyEntry(QStringLiteral("{\"title\":\"t\"}"))});
    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes()[0].id.size(), 36);
    EXPECT_EQ(store->notes()[0].id, store->notes()[0].id.toUpper());
}

// Without a copy of the old file nothing may replace it: the entries stay in the file, and
// a change that would drop them fails like any other failed save. The copy is made once, however
// often the file's own write is tried again.
TEST_F(VaultFileTest, LegacyFileIsNeverRewrittenWithoutItsCopy)
{
    makeVault();
    writeLegacyFile({legacyEntry(QStringLiteral("{\"title\":\"kept\",\"id\":\"E1\"}"))});
    const QByteArray legacyBytes = fileBytes();
    std::optional<FailingWritesOf> failing(std::in_place, QStringLiteral(".vault.json.legacy"));

    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    ASSERT_FALSE(store->isLocked());
    EXPECT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(fileBytes(), legacyBytes);

    EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("new"))));
    EXPECT_EQ(store->error(), QStringLiteral("Could not save vault"));
    EXPECT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(fileBytes(), legacyBytes);
    EXPECT_FALSE(QFileInfo::exists(legacyPath()));

    failing.emplace(QStringLiteral(".vault.json.ringlore-"));
    EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("new"))));
    EXPECT_EQ(fileBytes(), legacyBytes);
    failing.reset();
    EXPECT_TRUE(runTask(store->addNoteAsync(QStringLiteral("new"))));
    EXPECT_EQ(store->notes().size(), 2u);
    EXPECT_FALSE(fileObject().contains(QStringLiteral("entries")));
    EXPECT_EQ(QFileInfo(vaultPath()).dir().entryList(QDir::Files | QDir::Hidden),
              (QStringList{"vault.json", "vault.json.legacy"}));
    QFile copy(legacyPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), legacyBytes);
}

TEST_F(VaultFileTest, EntriesOfAnotherFormAreNotConvertedButStillKeptAside)
{
    makeVault();
    QJsonObject file = fileObject();
    file.insert(QStringLiteral("entries"), QJsonArray{QStringLiteral("not an object")});
    writeFile(QJsonDocument(file).toJson());
    const QByteArray original = fileBytes();

    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    EXPECT_TRUE(store->notes().empty());
    EXPECT_EQ(fileBytes(), original);
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("n"))));
    QFile copy(legacyPath());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original);
}

namespace {

// The record changes of a store, each as an operation that reports whether it was kept.
struct RecordChange {
    const char* name;
    std::function<bool(VaultStore&)> change;
};

const RecordChange recordChanges[] = {
    {"add note", [](VaultStore& s) { return runTask(s.addNoteAsync(QStringLiteral("changed"))); }},
    {"add promise",
     [](VaultStore& s) { return runTask(s.addPromiseAsync(QStringLiteral("changed"))); }},
    {"add contact",
     [](VaultStore& s) {
         return runTask(s.addContactAsync(QStringLiteral("Changed"), QString()));
     }},
    {"update note",
     [](VaultStore& s) {
         return runTask(editNote(s, s.notes()[0].id, QStringLiteral("changed")));
     }},
    {"toggle promise",
     [](VaultStore& s) { return runTask(s.togglePromiseAsync(s.promises()[0].id)); }},
    {"delete note",
     [](VaultStore& s) {
         return runTask(s.deleteRecordAsync(QStringLiteral("private_notes"), s.notes()[0].id));
     }},
    {"import",
     [](VaultStore& s) {
         // The backup brings back a note deleted after it was made.
         const auto backup = runTask(s.exportBackupAsync(passphrase));
         runTask(s.deleteRecordAsync(QStringLiteral("private_notes"), s.notes()[0].id));
         return runTask(s.importBackupAsync(backup, passphrase, false)).written == 2 &&
                s.notes().size() == 1;
     }},
};

} // namespace

// A change whose save fails (the disk failed under it before the file was replaced) is undone:
// it is neither listed nor written by a later save, and the operation says so.
TEST_F(VaultFileTest, FailedSaveUndoesTheChange)
{
    for (const RecordChange& c : recordChanges) {
        if (std::string_view(c.name) == "import")
            continue; // an import whose save fails throws; VaultBackupTest covers it
        SCOPED_TRACE(c.name);
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> store = makeVault();
        ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("kept"))));
        ASSERT_TRUE(runTask(store->addPromiseAsync(QStringLiteral("open"))));
        const auto notes = store->notes();
        const auto promises = store->promises();
        const auto contacts = store->contacts();

        {
            const FailingSync disk;
            EXPECT_FALSE(c.change(*store));
        }
        EXPECT_EQ(store->error(), QStringLiteral("Could not save vault"));
        EXPECT_FALSE(store->warning());
        EXPECT_EQ(store->notes(), notes);
        EXPECT_EQ(store->promises(), promises);
        EXPECT_EQ(store->contacts(), contacts);

        // The next save writes what the lists showed, nothing of the failed change.
        ASSERT_TRUE(runTask(store->addContactAsync(QStringLiteral("Next"), QString())));
        store->lock();
        runTask(store->unlockAsync(passphrase));
        EXPECT_EQ(store->notes(), notes);
        EXPECT_EQ(store->promises(), promises);
        ASSERT_EQ(store->contacts().size(), 1u);
        EXPECT_EQ(store->contacts()[0].name, QStringLiteral("Next"));
    }
}

// When the file was replaced but the disk did not confirm its folder, the file holds the
// change, and so does memory: the lists show it, a later save keeps it (a deleted record does
// not come back), an import reports what it merged, and a warning that is not the failure's
// says the disk did not confirm it, until a confirmed save.
TEST_F(VaultFileTest, AChangeInTheFileStaysWhenOnlyTheFolderFlushFails)
{
    for (const RecordChange& c : recordChanges) {
        SCOPED_TRACE(c.name);
        QFile::remove(vaultPath());
        std::unique_ptr<VaultStore> store = makeVault();
        ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("kept"))));
        ASSERT_TRUE(runTask(store->addPromiseAsync(QStringLiteral("open"))));

        {
            const FailingSync disk(FailingSync::Failing::foldersOnly);
            EXPECT_TRUE(c.change(*store));
        }
        EXPECT_FALSE(store->error());
        ASSERT_TRUE(store->warning());
        EXPECT_NE(store->warning(), QStringLiteral("Could not save vault"));
        const auto notes = store->notes();
        const auto promises = store->promises();
        const auto contacts = store->contacts();

        // Memory and file agree: a later save writes what the lists show, and clears the
        // warning; an unlock reads the same.
        ASSERT_TRUE(runTask(store->addContactAsync(QStringLiteral("Next"), QString())));
        EXPECT_FALSE(store->warning());
        EXPECT_EQ(store->notes(), notes);
        EXPECT_EQ(store->promises(), promises);
        store->lock();
        runTask(store->unlockAsync(passphrase));
        EXPECT_EQ(store->notes(), notes);
        EXPECT_EQ(store->promises(), promises);
        EXPECT_EQ(store->contacts().size(), contacts.size() + 1);
    }
}

// A new vault exists once its file is on disk: before, no recovery key is shown and nothing
// is left of it, so the next setup starts afresh.
TEST_F(VaultFileTest, ANewVaultWhoseFileDidNotReachTheDiskIsNotCreated)
{
    for (const FailingSync::Failing failing :
         {FailingSync::Failing::everything, FailingSync::Failing::foldersOnly}) {
        SCOPED_TRACE(failing == FailingSync::Failing::everything ? "file" : "folder");
        std::unique_ptr<VaultStore> store = makeStore();
        {
            const FailingSync disk(failing);
            runTask(store->setupAsync(passphrase, passphrase));
        }
        EXPECT_EQ(store->error(), QStringLiteral("Could not create vault"));
        EXPECT_TRUE(store->isLocked());
        EXPECT_FALSE(store->isSetup());
        EXPECT_FALSE(store->lastRecoveryKey());
        EXPECT_FALSE(QFile::exists(vaultPath()));

        runTask(store->setupAsync(passphrase, passphrase));
        EXPECT_FALSE(store->isLocked());
        EXPECT_TRUE(store->lastRecoveryKey());
        QFile::remove(vaultPath());
    }
}

// Two stores on one file, as two running copies of the app would hold it, each editing in
// turn: neither writes over what the other wrote after it read the file. A store whose save
// is refused reads the file again, shows what the other wrote, applies its change again by
// record id and saves it, so that every later edit saves too.
TEST_F(VaultFileTest, TwoStoresOnOneFileEachEditingInTurnKeepEachOthersChanges)
{
    std::unique_ptr<VaultStore> first = makeVault();
    std::unique_ptr<VaultStore> second =
        makeStore(cheapKdf, std::make_shared<VaultWriter>(vaultPath()));
    runTask(second->unlockAsync(passphrase));
    ASSERT_FALSE(second->isLocked());
    auto texts = [](const VaultStore& store) {
        QStringList notes;
        for (const VaultNoteItem& note : store.notes())
            notes.append(note.text);
        notes.sort();
        return notes;
    };

    ASSERT_TRUE(runTask(first->addNoteAsync(QStringLiteral("first's note"))));
    ASSERT_TRUE(runTask(second->addNoteAsync(QStringLiteral("second's note"))));
    EXPECT_EQ(texts(*second), (QStringList{"first's note", "second's note"}));
    EXPECT_FALSE(second->error());

    const QString firstsNote = first->notes().at(0).id;
    ASSERT_TRUE(runTask(first->addPromiseAsync(QStringLiteral("first's promise"))));
    EXPECT_EQ(texts(*first), (QStringList{"first's note", "second's note"}));
    ASSERT_TRUE(runTask(editNote(*second, firstsNote, QStringLiteral("edited by second"))));
    ASSERT_EQ(second->promises().size(), 1u);
    ASSERT_TRUE(runTask(first->togglePromiseAsync(first->promises().at(0).id)));
    ASSERT_TRUE(runTask(second->deleteRecordAsync(QStringLiteral("private_notes"), firstsNote)));
    ASSERT_TRUE(runTask(first->addContactAsync(QStringLiteral("Ada"), QString())));

    // Each shows all that was saved, and the file holds the same.
    std::unique_ptr<VaultStore> third = makeStore();
    runTask(third->unlockAsync(passphrase));
    for (const VaultStore* store : {first.get(), third.get()}) {
        EXPECT_EQ(texts(*store), QStringList{"second's note"});
        ASSERT_EQ(store->promises().size(), 1u);
        EXPECT_TRUE(store->promises().at(0).done);
        ASSERT_EQ(store->contacts().size(), 1u);
        EXPECT_FALSE(store->error());
    }
}

// When the file another copy wrote cannot be read again (here: it now holds another vault),
// the change is dropped, nothing is written over that file, and the error says why.
TEST_F(VaultFileTest, AChangeOverAFileThatCannotBeReadAgainSaysItWasChangedElsewhere)
{
    std::unique_ptr<VaultStore> store = makeVault();
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("before"))));
    const auto notes = store->notes();
    QFile::remove(vaultPath());
    std::unique_ptr<VaultStore> other = makeVault();
    const QByteArray othersFile = fileBytes();

    EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("dropped"))));
    EXPECT_EQ(
        store->error(),
        QStringLiteral("The Private Space was changed elsewhere and could not be read again."));
    EXPECT_EQ(store->notes(), notes);
    EXPECT_EQ(fileBytes(), othersFile);
}

// A named pipe another program put in place of the open vault's file (nobody writes it: an
// open that waits for a writer waits for ever) ends a change and an unlock at once, each with
// a sentence that says what is wrong, and stays as it is.
TEST_F(VaultFileTest, ANamedPipeInPlaceOfTheFileEndsAChangeAndAnUnlockAtOnce)
{
    std::unique_ptr<VaultStore> store = makeVault();
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("kept"))));
    const auto notes = store->notes();
    ASSERT_TRUE(QFile::remove(vaultPath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(vaultPath()).constData(), 0600), 0);
    const HangGuard guard("A change or an unlock over a named pipe");

    EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("dropped"))));
    EXPECT_EQ(store->error(),
              QStringLiteral("The Private Space's file was replaced by something that is not a "
                             "regular file, so the change was not saved."));
    EXPECT_EQ(store->notes(), notes);

    store->lock();
    runTask(store->unlockAsync(passphrase));
    EXPECT_TRUE(store->isLocked());
    EXPECT_EQ(store->error(), QStringLiteral("The Private Space's file is not a regular file, so "
                                             "it cannot be unlocked."));
    EXPECT_TRUE(QFileInfo(vaultPath()).exists() && !QFileInfo(vaultPath()).isFile());
}

// The vault's folder may be a link to a folder of the user's own elsewhere (another disk, a
// synced folder): the vault is made, saved, locked and unlocked through it, its file lies in
// the folder the link leads to, and that folder stays private: once others may open it, no
// save writes there.
TEST_F(VaultFileTest, AVaultFolderThatIsALinkToTheUsersOwnFolderWorks)
{
    const QString elsewhere = home.path() + QStringLiteral("/other-disk/vault");
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
    ASSERT_TRUE(QFile::link(elsewhere, QFileInfo(vaultPath()).path()));

    std::unique_ptr<VaultStore> store = makeVault();
    EXPECT_FALSE(store->error());
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("through the link"))));
    store->lock();
    runTask(store->unlockAsync(passphrase));
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes()[0].text, QStringLiteral("through the link"));
    ASSERT_TRUE(
        runTask(store->deleteRecordAsync(QStringLiteral("private_notes"), store->notes()[0].id)));

    EXPECT_TRUE(QFileInfo(QFileInfo(vaultPath()).path()).isSymLink());
    EXPECT_EQ(permissionBits(elsewhere), 0700);
    EXPECT_EQ(permissionBits(elsewhere + QStringLiteral("/vault.json")), 0600);
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("vault.json")});

    ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
    const QByteArray before = fileBytes();
    EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("not written"))));
    EXPECT_EQ(store->error(), notPrivateError(elsewhere));
    EXPECT_EQ(fileBytes(), before);
}

// The vault file itself may be a link: what is locked and checked to be private is the folder
// the file is written in, where the link leads.
TEST_F(VaultFileTest, AVaultFileThatIsALinkIsWrittenOnlyWhereItLeadsIsPrivate)
{
    makeVault();
    const QString elsewhere = home.path() + QStringLiteral("/other-disk");
    const QString target = elsewhere + QStringLiteral("/vault.json");
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0755);
    ASSERT_TRUE(QFile::rename(vaultPath(), target));
    ASSERT_TRUE(QFile::link(target, vaultPath()));
    std::unique_ptr<VaultStore> store = makeStore();
    runTask(store->unlockAsync(passphrase));
    ASSERT_FALSE(store->isLocked());

    const QByteArray before = fileBytes();
    EXPECT_FALSE(runTask(store->addNoteAsync(QStringLiteral("not written"))));
    EXPECT_EQ(store->error(), notPrivateError(elsewhere));
    EXPECT_EQ(fileBytes(), before);

    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
    EXPECT_TRUE(runTask(store->addNoteAsync(QStringLiteral("written"))));
    EXPECT_TRUE(QFileInfo(vaultPath()).isSymLink());
    EXPECT_EQ(permissionBits(target), 0600);
    store = makeStore();
    runTask(store->unlockAsync(passphrase));
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes()[0].text, QStringLiteral("written"));
}
