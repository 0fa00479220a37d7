/*
 * Runs VaultStore's backup export and import against a fixture vault, using VaultCrypto to open
 * exports and to seal hand-written payloads under backupSecret. Export checks compare payloads
 * collection by collection, as sorted compact record texts, so neither layout nor order matters.
 * Import checks cover the RestoreSummary counts, merging by id into records the vault already
 * holds, which bytes of a record survive, and that refused or unsaved imports leave the vault file
 * as it was. reopen locks and unlocks, so a check can be repeated on what came back from storage.
 */
#include "VaultStoreFixture.h"
#include "platform/JsonParser.h"
#include "support/BackupPayloads.h"
#include "vault/VaultAuthError.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace ringlore;
using namespace ringlore::test;

namespace {

const QString backupSecret = QStringLiteral("export secret");

// Each test gets a fresh unlocked vault from makeVault, and one VaultCrypto to open and build
// envelopes with.
class VaultBackupTest : public VaultStoreTest {
protected:
    void SetUp() override { store = makeVault(); }

    // Opens an exported envelope with backupSecret, using the same false flag the hand-built
    // backups use, and returns its payload as text.
    QString payloadOf(const QByteArray& envelope) const
    {
        return payloadText(crypto.openBackupEnvelope(envelope, backupSecret, false));
    }

    // Seals a payload given as text into a backup envelope under backupSecret, with the cost
    // arguments the export of an empty vault is shown to carry.
    QByteArray backupOf(const QString& payload) const
    {
        return crypto.makeBackupEnvelope(payloadBytes(payload), backupSecret, false, 64, 1, 1);
    }

    // The payload's collections, each as the sorted texts of its records.
    static std::map<QString, QStringList> collectionsOf(const QString& payload)
    {
        std::map<QString, QStringList> out;
        const QByteArray utf8 = payload.toUtf8();
        const auto top = JsonParser::objectMembers(utf8);
        // The last top-level member is taken as the collections object; every payload these tests
        // read has collections as its only member.
        const auto collections = JsonParser::objectMembers(top->back());
        std::vector<QByteArrayView> elements;
        for (const JsonParser::RawMember& c : *collections) {
            // elementTexts refills the reused vector with the text of each array element. compact
            // removes white space outside strings, so two records compare by content alone.
            JsonParser::elementTexts(c.value, elements);
            QStringList records;
            for (const QByteArrayView element : elements)
                records.append(QString::fromUtf8(JsonParser::compact(element)));
            records.sort();
            out[c.name] = records;
        }
        return out;
    }

    void reopen()
    {
        store->lock();
        runTask(store->unlockAsync(passphrase));
        ASSERT_FALSE(store->isLocked());
    }

    VaultCrypto crypto;
    std::unique_ptr<VaultStore> store;
};

} // namespace

TEST_F(VaultBackupTest, EmptyVaultExportsAnEmptyPayloadWithTheKeyringsCost)
{
    // A store made with another cost: the export follows the vault's keyring.
    store.reset();
    std::unique_ptr<VaultStore> other = makeStore({128, 2, 2});
    runTask(other->unlockAsync(passphrase));
    const QByteArray backup = runTask(other->exportBackupAsync(backupSecret));
    // An empty vault still writes the collections member, as an empty object.
    EXPECT_EQ(payloadOf(backup), QStringLiteral("{\"collections\":{}}"));
    EXPECT_EQ(QJsonDocument::fromJson(backup).object().value(QStringLiteral("kdf")),
              QJsonValue(VaultCrypto::kdfObject(64, 1, 1)));
}

TEST_F(VaultBackupTest, ExportCarriesEveryRecordThatOpensExactlyAsStored)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("note"))));
    ASSERT_TRUE(runTask(store->addContactAsync(QStringLiteral("Ada"), QStringLiteral("1"))));
    store->lock();
    // Records injected while the vault is locked go straight into storage, bypassing the typed
    // adders: one with a number too large for a double, and one laid out with white space.
    injectRecord(QStringLiteral("phone_only"), QStringLiteral("F"),
                 QStringLiteral("{\"id\":\"F\",\"big\":123456789012345678901234}"));
    injectRecord(QStringLiteral("phone_only"), QStringLiteral("W"),
                 QStringLiteral("{ \"id\" : \"W\",\n \"s\" : [ \"a b\\\" \" ] }"));
    // Two records the export must leave out: one whose value is an array, and one set in the file
    // directly under its name.
    injectRecord(QStringLiteral("private_notes"), QStringLiteral("arr"), QStringLiteral("[1]"));
    setFileRecord(QStringLiteral("private_notes"), QStringLiteral("damaged"),
                  QStringLiteral("{\"n\":\"x\",\"c\":\"y\"}"));
    runTask(store->unlockAsync(passphrase));
    const QString noteId = store->notes().at(0).id;
    const QString contactId = store->contacts().at(0).id;
    const QByteArray fileBefore = fileBytes();

    const QString payload = payloadOf(runTask(store->exportBackupAsync(backupSecret)));
    // Compact, as the phone app's writer writes JSON.
    EXPECT_TRUE(payload.contains(QStringLiteral("{\"id\":\"W\",\"s\":[\"a b\\\" \"]}")))
        << payload.toStdString();
    // Neither the array record nor the damaged one appears in private_notes. The big number keeps
    // every digit, since the record's own text is exported rather than a parsed value.
    EXPECT_EQ(
        collectionsOf(payload),
        (std::map<QString, QStringList>{
            {QStringLiteral("phone_only"),
             {QStringLiteral("{\"id\":\"F\",\"big\":123456789012345678901234}"),
              QStringLiteral("{\"id\":\"W\",\"s\":[\"a b\\\" \"]}")}},
            {QStringLiteral("private_contacts"),
             {QStringLiteral("{\"id\":\"%1\",\"name\":\"Ada\",\"phone\":\"1\"}").arg(contactId)}},
            {QStringLiteral("private_notes"),
             {QStringLiteral("{\"id\":\"%1\",\"text\":\"note\"}").arg(noteId)}},
        }));
    // Exporting writes nothing to the vault file and sets no error.
    EXPECT_EQ(fileBytes(), fileBefore);
    EXPECT_EQ(store->error(), std::nullopt);
}

TEST_F(VaultBackupTest, ImportingTheVaultsOwnExportChangesNothingButCountsEverything)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("a"))));
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("b"))));
    ASSERT_TRUE(runTask(store->addPromiseAsync(QStringLiteral("p"))));
    const auto notes = store->notes();
    const auto promises = store->promises();
    const QByteArray backup = runTask(store->exportBackupAsync(backupSecret));

    const VaultStore::RestoreSummary summary =
        runTask(store->importBackupAsync(backup, backupSecret, false));
    // The first count is records taken and the second is collections that gave any: three records
    // over two collections, though each one replaces an identical record.
    EXPECT_EQ(summary, (VaultStore::RestoreSummary{3, 2}));
    EXPECT_EQ(store->notes(), notes);
    EXPECT_EQ(store->promises(), promises);
    // The second check reads the notes after a lock and unlock, so it sees what was saved, not
    // just what was held in memory.
    reopen();
    EXPECT_EQ(store->notes(), notes);
}

TEST_F(VaultBackupTest, ImportMergesByIdIntoAVaultWithRecordsOfItsOwn)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("mine"))));
    const QString mine = store->notes().at(0).id;
    store->lock();
    injectRecord(QStringLiteral("private_notes"), QStringLiteral("shared"),
                 QStringLiteral("{\"id\":\"shared\",\"text\":\"old\"}"));
    runTask(store->unlockAsync(passphrase));

    // shared replaces the injected note and theirs is added beside the vault's own note. Drafts
    // and audio arrive in collections where the vault had no records yet.
    const QByteArray backup = backupOf(QStringLiteral(
        "{\"collections\":{\"private_notes\":[{\"id\":\"shared\",\"text\":\"new\"},"
        "{\"id\":\"theirs\",\"text\":\"from phone\",\"audioRef\":\"A1\"}],"
        "\"private_drafts\":[{\"id\":\"D1\",\"summary\":\"\",\"text\":\"draft text\"}],"
        "\"private_audio\":[{\"id\":\"A1\",\"name\":\"memo.m4a\",\"data\":\"AAEC\"}]}}"));
    EXPECT_EQ(runTask(store->importBackupAsync(backup, backupSecret, false)),
              (VaultStore::RestoreSummary{4, 3}));

    const auto notesById = [&] {
        std::map<QString, QString> notes;
        for (const VaultNoteItem& n : store->notes())
            notes[n.id] = n.text;
        return notes;
    };
    const std::map<QString, QString> expected{
        {mine, QStringLiteral("mine")},
        {QStringLiteral("shared"), QStringLiteral("new")},
        {QStringLiteral("theirs"), QStringLiteral("from phone")}};
    EXPECT_EQ(notesById(), expected);
    reopen();
    EXPECT_EQ(notesById(), expected);
    EXPECT_EQ(store->drafts(),
              (std::vector<VaultDraftItem>{{QStringLiteral("D1"), QStringLiteral("draft text")}}));
    EXPECT_EQ(store->audios(),
              (std::vector<VaultAudioItem>{{QStringLiteral("A1"), QStringLiteral("memo.m4a"),
                                            QString(), QByteArray("AAEC")}}));
}

TEST_F(VaultBackupTest, PayloadRecordsAreTakenAsTheyCome)
{
    const QByteArray backup = backupOf(QStringLiteral(
        "{\"collections\":{"
        "\"private_notes\":[{\"text\":\"no id\"},{\"id\":\"\",\"text\":\"empty id\"},"
        "{\"id\":7,\"text\":\"numeric id\",\"n\":1.0}],"
        "\"private_contacts\":[{\"id\":\"C\",\"name\":\"first\"},{\"id\":\"C\",\"name\":\"second\"}"
        "],"
        "\"private_promises\":[],"
        "\"private_drafts\":[\"not an object\"],"
        "\"private_audio\":{\"id\":\"x\"},"
        "\"phone_only\":[{\"id\":\"F\",\"big\":123456789012345678901234}]}}"));
    // Six records over three collections. Both contacts count although the second replaces the
    // first, while the empty promises, the non-object draft and the audio value that is not an
    // array add nothing.
    EXPECT_EQ(runTask(store->importBackupAsync(backup, backupSecret, false)),
              (VaultStore::RestoreSummary{6, 3}));

    // Records without a usable id get a new one, written into the stored object: in place of
    // the one they had, or last.
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F-]{36}$"));
    // %1 marks where the new id lands: last for the record that had none, and in place of the
    // empty or numeric id otherwise. 1.0 keeps its written form.
    const std::map<QString, QString> stored{
        {QStringLiteral("no id"), QString::fromUtf8(R"({"text":"no id","id":"%1"})")},
        {QStringLiteral("empty id"), QString::fromUtf8(R"({"id":"%1","text":"empty id"})")},
        {QStringLiteral("numeric id"),
         QString::fromUtf8(R"({"id":"%1","text":"numeric id","n":1.0})")},
    };
    QStringList texts;
    for (const VaultNoteItem& note : store->notes()) {
        EXPECT_TRUE(uuid.match(note.id).hasMatch()) << note.id.toStdString();
        if (stored.count(note.text)) {
            EXPECT_EQ(openedRecord(QStringLiteral("private_notes"), note.id),
                      stored.at(note.text).arg(note.id));
        }
        texts.append(note.text);
    }
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("empty id"), QStringLiteral("no id"),
                                  QStringLiteral("numeric id")}));
    // The later of two records with one id wins.
    ASSERT_EQ(store->contacts().size(), 1u);
    EXPECT_EQ(store->contacts()[0].name, QStringLiteral("second"));
    EXPECT_TRUE(store->drafts().empty());
    EXPECT_TRUE(store->audios().empty());
    // A collection unknown here is kept, never listed, and exported again as it came.
    EXPECT_EQ(openedRecord(QStringLiteral("phone_only"), QStringLiteral("F")),
              QStringLiteral("{\"id\":\"F\",\"big\":123456789012345678901234}"));
    EXPECT_EQ(collectionsOf(payloadOf(
                  runTask(store->exportBackupAsync(backupSecret))))[QStringLiteral("phone_only")],
              QStringList{QStringLiteral("{\"id\":\"F\",\"big\":123456789012345678901234}")});
}

// A record is rewritten member by member: white space outside strings goes, and only the id
// changes, where its last member stands; every other byte stays as the phone wrote it.
TEST_F(VaultBackupTest, ImportedRecordsKeepTheirBytesButTheirId)
{
    // K3 holds id twice, so only its last member survives, where it stood, and the inner object's
    // id is left alone. The a/b case shows a new id is written with its slash escaped.
    const struct {
        const char* id;
        const char* written;
        const char* stored;
    } cases[] = {
        {"K1", R"({ "id" : "K1" ,"text" : "a  b",
                    "n" : 1.0e0 })",
         R"({"id":"K1","text":"a  b","n":1.0e0})"},
        {"K2", R"({"\u0069d":"K\u0032","t\/x":"\u00e9\/"})",
         R"({"\u0069d":"K2","t\/x":"\u00e9\/"})"},
        {"K3", R"({"id":"first","x":[1, {"id":"inner"}],"id":"K3","y":2})",
         R"({"x":[1,{"id":"inner"}],"id":"K3","y":2})"},
        {"a/b", R"({"id":"a/b"})", R"({"id":"a\/b"})"},
    };
    QStringList written;
    for (const auto& c : cases)
        written.append(QString::fromUtf8(c.written));
    const QByteArray backup = backupOf(QStringLiteral("{\"collections\":{\"phone_only\":[") +
                                       written.join(u',') + QStringLiteral("]}}"));
    // Four records, all in the one phone_only collection.
    EXPECT_EQ(runTask(store->importBackupAsync(backup, backupSecret, false)),
              (VaultStore::RestoreSummary{4, 1}));
    for (const auto& c : cases)
        EXPECT_EQ(openedRecord(QStringLiteral("phone_only"), QString::fromUtf8(c.id)),
                  QString::fromUtf8(c.stored))
            << c.written;
}

// Readers take the last of a repeated name; the merge finds it once per name, however many
// collections the payload holds.
TEST_F(VaultBackupTest, ARepeatedCollectionCountsOnceWithItsLastValue)
{
    QStringList collections;
    // i % 1000 repeats each of 1000 empty names twice, so the merge must cope with many repeated
    // names, none of which adds a record.
    for (int i = 0; i < 2000; ++i)
        collections.append(QStringLiteral("\"empty %1\":[]").arg(i % 1000));
    collections.append(QStringLiteral("\"private_notes\":[{\"id\":\"A\",\"text\":\"first\"}]"));
    collections.append(QStringLiteral("\"phone_only\":[{\"id\":\"P\"}]"));
    collections.append(QStringLiteral("\"private_notes\":[{\"id\":\"B\",\"text\":\"last\"}]"));
    // The last phone_only is not an array, so the earlier phone_only record is never imported.
    collections.append(QStringLiteral("\"phone_only\":\"not an array\""));
    const QByteArray backup = backupOf(QStringLiteral("{\"collections\":{") +
                                       collections.join(u',') + QStringLiteral("}}"));
    // Only the last private_notes counts: one record in one collection.
    EXPECT_EQ(runTask(store->importBackupAsync(backup, backupSecret, false)),
              (VaultStore::RestoreSummary{1, 1}));
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes()[0].text, QStringLiteral("last"));
    EXPECT_TRUE(fileRecords(QStringLiteral("phone_only")).isEmpty());
}

TEST_F(VaultBackupTest, PayloadsWithoutCollectionsAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("kept"))));
    // Every refused import must leave the vault file equal to these bytes.
    const QByteArray before = fileBytes();
    // A payload that is not strict UTF-8 is refused whole, however little of it is wrong.
    const char* const payloads[] = {
        "",
        "not json",
        "[]",
        "{}",
        "{\"collections\":[]}",
        "{\"collections\":\"x\"}",
        "{\"Collections\":{}}",
        "{\"collections\":{\"private_notes\":[{\"id\":\"L\",\"text\":\"caf\xE9\"}]}}",
        "{\"collections\":{\"phone_only\":[{\"id\":\"S\",\"s\":\"\xED\xA0\x80\"}]}}",
        "\xEF\xBB\xBF{\"collections\":{}}",
    };
    // Each envelope is sealed correctly, so the refusal comes from the payload alone, and it is
    // reported as VaultAuthError, just like a wrong secret.
    for (const char* payload : payloads) {
        const QByteArray backup = crypto.makeBackupEnvelope(payloadBytes(QByteArrayView(payload)),
                                                            backupSecret, false, 64, 1, 1);
        EXPECT_THROW(runTask(store->importBackupAsync(backup, backupSecret, false)), VaultAuthError)
            << payload;
    }
    // A valid payload opened with the wrong secret is refused the same way.
    EXPECT_THROW(runTask(store->importBackupAsync(backupOf(QStringLiteral("{\"collections\":{}}")),
                                                  QStringLiteral("wrong"), false)),
                 VaultAuthError);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->error(), std::nullopt);
}

TEST_F(VaultBackupTest, BackupsNeedAnUnlockedVault)
{
    // A valid backup made while unlocked; once the vault is locked, both export and import of it
    // throw.
    const QByteArray backup = runTask(store->exportBackupAsync(backupSecret));
    store->lock();
    EXPECT_THROW(runTask(store->exportBackupAsync(backupSecret)), VaultAuthError);
    EXPECT_THROW(runTask(store->importBackupAsync(backup, backupSecret, false)), VaultAuthError);
}

TEST_F(VaultBackupTest, RecoveryKeyBackupImportsWithTheKeyInAnyForm)
{
    const QString key = crypto.generateRecoveryKey();
    const QByteArray backup = crypto.makeBackupEnvelope(
        payloadBytes(QStringLiteral(
            "{\"collections\":{\"private_notes\":[{\"id\":\"R\",\"text\":\"r\"}]}}")),
        key, true, 64, 1, 1);
    // With the flag false the recovery key is refused. With it true, the key is taken in lower
    // case and without its dashes.
    EXPECT_THROW(runTask(store->importBackupAsync(backup, key, false)), VaultAuthError);
    EXPECT_EQ(runTask(store->importBackupAsync(backup, key.toLower().remove(u'-'), true)),
              (VaultStore::RestoreSummary{1, 1}));
    EXPECT_EQ(store->notes().at(0).text, QStringLiteral("r"));
}

// An import whose records could not be written is undone and reported as such, never as a
// success whose records would vanish at the next lock.
TEST_F(VaultBackupTest, ImportThatCannotBeSavedIsUndone)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("kept"))));
    const auto notes = store->notes();
    const QByteArray backup = backupOf(
        QStringLiteral("{\"collections\":{\"private_notes\":[{\"id\":\"N\",\"text\":\"new\"}]}}"));
    // With writes blocked the save fails, so the import throws VaultSaveError, sets the store's
    // error text and leaves the notes as they were. After unblocking, an export still holds only
    // the one kept note.
    blockWrites();
    EXPECT_THROW(runTask(store->importBackupAsync(backup, backupSecret, false)), VaultSaveError);
    EXPECT_EQ(store->error(), QStringLiteral("Could not save vault"));
    EXPECT_EQ(store->notes(), notes);
    unblockWrites();
    EXPECT_EQ(collectionsOf(payloadOf(
                  runTask(store->exportBackupAsync(backupSecret))))[QStringLiteral("private_notes")]
                  .size(),
              1);
}
