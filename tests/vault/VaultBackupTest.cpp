#include "VaultStoreFixture.h"
#include "vault/JsonText.h"
#include "vault/VaultAuthError.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace ringlore;
using namespace ringlore::test;

namespace {

const QString backupSecret = QStringLiteral("export secret");

class VaultBackupTest : public VaultStoreTest {
protected:
    void SetUp() override { store = makeVault(); }

    QString payloadOf(const QString& envelope) const
    {
        return crypto.openBackupEnvelope(envelope, backupSecret, false);
    }

    QString backupOf(const QString& payload) const
    {
        return crypto.makeBackupEnvelope(payload, backupSecret, false, 64, 1, 1);
    }

    // The payload's collections, each as the sorted texts of its records.
    static std::map<QString, QStringList> collectionsOf(const QString& payload)
    {
        std::map<QString, QStringList> out;
        const auto top = JsonText::objectMembers(payload);
        const auto collections =
            JsonText::objectMembers(JsonText::find(*top, u"collections")->value);
        for (const JsonText::Member& c : *collections) {
            const auto elements = JsonText::arrayElements(c.value);
            QStringList records(elements->begin(), elements->end());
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
    const QString backup = runTask(other->exportBackupAsync(backupSecret));
    EXPECT_EQ(payloadOf(backup), QStringLiteral("{\"collections\":{}}"));
    EXPECT_EQ(QJsonDocument::fromJson(backup.toUtf8()).object().value(QStringLiteral("kdf")),
              QJsonValue(VaultCrypto::kdfObject(64, 1, 1)));
}

TEST_F(VaultBackupTest, ExportCarriesEveryRecordThatOpensExactlyAsStored)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("note"))));
    ASSERT_TRUE(runTask(store->addContactAsync(QStringLiteral("Ada"), QStringLiteral("1"))));
    store->lock();
    injectRecord(QStringLiteral("phone_only"), QStringLiteral("F"),
                 QStringLiteral("{\"id\":\"F\",\"big\":123456789012345678901234}"));
    injectRecord(QStringLiteral("private_notes"), QStringLiteral("arr"), QStringLiteral("[1]"));
    setFileRecord(QStringLiteral("private_notes"), QStringLiteral("damaged"),
                  QStringLiteral("{\"n\":\"x\",\"c\":\"y\"}"));
    runTask(store->unlockAsync(passphrase));
    const QString noteId = store->notes().at(0).id;
    const QString contactId = store->contacts().at(0).id;
    const QByteArray fileBefore = fileBytes();

    const std::map<QString, QStringList> exported =
        collectionsOf(payloadOf(runTask(store->exportBackupAsync(backupSecret))));
    EXPECT_EQ(
        exported,
        (std::map<QString, QStringList>{
            {QStringLiteral("phone_only"),
             {QStringLiteral("{\"id\":\"F\",\"big\":123456789012345678901234}")}},
            {QStringLiteral("private_contacts"),
             {QStringLiteral("{\"id\":\"%1\",\"name\":\"Ada\",\"phone\":\"1\"}").arg(contactId)}},
            {QStringLiteral("private_notes"),
             {QStringLiteral("{\"id\":\"%1\",\"text\":\"note\"}").arg(noteId)}},
        }));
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
    const QString backup = runTask(store->exportBackupAsync(backupSecret));

    const VaultStore::RestoreSummary summary =
        runTask(store->importBackupAsync(backup, backupSecret, false));
    EXPECT_EQ(summary, (VaultStore::RestoreSummary{3, 2}));
    EXPECT_EQ(store->notes(), notes);
    EXPECT_EQ(store->promises(), promises);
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

    const QString backup = backupOf(QStringLiteral(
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
    const QString backup = backupOf(QStringLiteral(
        "{\"collections\":{"
        "\"private_notes\":[{\"text\":\"no id\"},{\"id\":\"\",\"text\":\"empty id\"},"
        "{\"id\":7,\"text\":\"numeric id\",\"n\":1.0}],"
        "\"private_contacts\":[{\"id\":\"C\",\"name\":\"first\"},{\"id\":\"C\",\"name\":\"second\"}"
        "],"
        "\"private_promises\":[],"
        "\"private_drafts\":[\"not an object\"],"
        "\"private_audio\":{\"id\":\"x\"},"
        "\"phone_only\":[{\"id\":\"F\",\"big\":123456789012345678901234}]}}"));
    EXPECT_EQ(runTask(store->importBackupAsync(backup, backupSecret, false)),
              (VaultStore::RestoreSummary{6, 3}));

    // Records without a usable id get a new one, written into the stored object.
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F-]{36}$"));
    QStringList texts;
    for (const VaultNoteItem& note : store->notes()) {
        EXPECT_TRUE(uuid.match(note.id).hasMatch()) << note.id.toStdString();
        const auto members =
            *JsonText::objectMembers(openedRecord(QStringLiteral("private_notes"), note.id));
        EXPECT_EQ(JsonText::find(members, u"id")->value, JsonText::quote(note.id));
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

// Readers take the last of a repeated name; the merge finds it once per name, however many
// collections the payload holds.
TEST_F(VaultBackupTest, ARepeatedCollectionCountsOnceWithItsLastValue)
{
    QStringList collections;
    for (int i = 0; i < 2000; ++i)
        collections.append(QStringLiteral("\"empty %1\":[]").arg(i % 1000));
    collections.append(QStringLiteral("\"private_notes\":[{\"id\":\"A\",\"text\":\"first\"}]"));
    collections.append(QStringLiteral("\"phone_only\":[{\"id\":\"P\"}]"));
    collections.append(QStringLiteral("\"private_notes\":[{\"id\":\"B\",\"text\":\"last\"}]"));
    collections.append(QStringLiteral("\"phone_only\":\"not an array\""));
    const QString backup = backupOf(QStringLiteral("{\"collections\":{") + collections.join(u',') +
                                    QStringLiteral("}}"));
    EXPECT_EQ(runTask(store->importBackupAsync(backup, backupSecret, false)),
              (VaultStore::RestoreSummary{1, 1}));
    ASSERT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->notes()[0].text, QStringLiteral("last"));
    EXPECT_TRUE(fileRecords(QStringLiteral("phone_only")).isEmpty());
}

TEST_F(VaultBackupTest, PayloadsWithoutCollectionsAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(runTask(store->addNoteAsync(QStringLiteral("kept"))));
    const QByteArray before = fileBytes();
    for (const char* payload : {"", "not json", "[]", "{}", "{\"collections\":[]}",
                                "{\"collections\":\"x\"}", "{\"Collections\":{}}"}) {
        EXPECT_THROW(runTask(store->importBackupAsync(backupOf(QString::fromUtf8(payload)),
                                                      backupSecret, false)),
                     VaultAuthError)
            << payload;
    }
    EXPECT_THROW(runTask(store->importBackupAsync(backupOf(QStringLiteral("{\"collections\":{}}")),
                                                  QStringLiteral("wrong"), false)),
                 VaultAuthError);
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(store->notes().size(), 1u);
    EXPECT_EQ(store->error(), std::nullopt);
}

TEST_F(VaultBackupTest, BackupsNeedAnUnlockedVault)
{
    const QString backup = runTask(store->exportBackupAsync(backupSecret));
    store->lock();
    EXPECT_THROW(runTask(store->exportBackupAsync(backupSecret)), VaultAuthError);
    EXPECT_THROW(runTask(store->importBackupAsync(backup, backupSecret, false)), VaultAuthError);
}

TEST_F(VaultBackupTest, RecoveryKeyBackupImportsWithTheKeyInAnyForm)
{
    const QString key = crypto.generateRecoveryKey();
    const QString backup = crypto.makeBackupEnvelope(
        QStringLiteral("{\"collections\":{\"private_notes\":[{\"id\":\"R\",\"text\":\"r\"}]}}"),
        key, true, 64, 1, 1);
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
    const QString backup = backupOf(
        QStringLiteral("{\"collections\":{\"private_notes\":[{\"id\":\"N\",\"text\":\"new\"}]}}"));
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
