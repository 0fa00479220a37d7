// The vault's log: quiet by default, and once turned on it tells the causes of failures that
// the user sees only as "Wrong passphrase" or "Could not save vault" apart, without a secret,
// a record's text or a phone number.
#include "VaultStoreFixture.h"
#include "support/FailingSync.h"
#include "vault/VaultAuthError.h"

#include <QLoggingCategory>
#include <QMutex>
#include <functional>

using namespace ringlore;
using namespace ringlore::test;

namespace {

// The vault's log lines while the object lives, the category turned on or left as it is.
class VaultLogLines {
public:
    // With turnedOn false the filter rules are left as they are, so the test sees the default
    // output.
    explicit VaultLogLines(bool turnedOn)
    {
        if (turnedOn)
            QLoggingCategory::setFilterRules(QStringLiteral("ringlore.vault.warning=true"));
        // Every message now goes to note; lines from other categories are dropped, not passed on
        // to the previous handler.
        m_previous = qInstallMessageHandler(&note);
    }
    ~VaultLogLines()
    {
        qInstallMessageHandler(m_previous);
        // Drops the rule the constructor set, so later tests run with the category quiet again.
        QLoggingCategory::setFilterRules(QString());
        // Empties the shared list so the next log starts with no leftover lines.
        take();
    }
    VaultLogLines(const VaultLogLines&) = delete;
    VaultLogLines& operator=(const VaultLogLines&) = delete;

    static QStringList take()
    {
        const QMutexLocker locker(&s_mutex);
        // Returns the lines gathered so far and leaves the list empty, so each call sees only the
        // lines since the previous one.
        return std::exchange(s_lines, {});
    }

private:
    // Tasks log from worker threads.
    static void note(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // Keeps only lines of the vault's category.
        if (QByteArrayView(context.category) != "ringlore.vault")
            return;
        const QMutexLocker locker(&s_mutex);
        s_lines << message;
    }

    QtMessageHandler m_previous = nullptr;
    // Static because a Qt message handler is a plain function with no object to write into.
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

class VaultLogTest : public VaultStoreTest {};

} // namespace

// Uses one vault through all the cases, with its records and a backup made beforehand, so each
// case can fail in one way only.
TEST_F(VaultLogTest, FailuresLogTheirOwnCauseAndNoSecret)
{
    const QString wrongSecret = QStringLiteral("not the right one");
    const QString noteText = QStringLiteral("private words");
    const QString phone = QStringLiteral("+44 20 7946 0000");
    std::unique_ptr<VaultStore> store = makeVault();
    const QString recoveryKey = store->lastRecoveryKey().value();
    ASSERT_TRUE(runTask(store->addNoteAsync(noteText)));
    ASSERT_TRUE(runTask(store->addContactAsync(QStringLiteral("Ada"), phone)));
    const QByteArray vault = fileBytes();
    const QByteArray backup = runTask(store->exportBackupAsync(passphrase));
    store->lock();
    QString wrongKey = recoveryKey;
    // Flips the first character between A and B, so the key keeps its length but differs in one
    // place.
    wrongKey[0] = wrongKey[0] == u'A' ? u'B' : u'A';

    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* cause;
    };
    // The cases run in order against the same store and file. "Save refused" writes back the
    // intact vault bytes saved earlier and unlocks before it fails a save, and the next case
    // depends on that unlocked store.
    const Case cases[] = {
        {"wrong passphrase", [&] { runTask(store->unlockAsync(wrongSecret)); },
         "passphrase did not open the vault's keyring"},
        {"wrong recovery key", [&] { runTask(store->unlockWithRecoveryKeyAsync(wrongKey)); },
         "recovery key did not open the vault's keyring"},
        {"file not JSON",
         [&] {
             writeFile("{\"keyring\":");
             runTask(store->unlockAsync(passphrase));
         },
         "is damaged: it is not a JSON object"},
        {"no keyring",
         [&] {
             writeFile("{\"keyring\":5,\"v\":2}");
             runTask(store->unlockAsync(passphrase));
         },
         "no keyring that can be read (format version 2)"},
        {"file missing",
         [&] {
             QFile::remove(vaultPath());
             runTask(store->unlockAsync(passphrase));
         },
         "could not be opened"},
        {"save refused",
         [&] {
             writeFile(vault);
             runTask(store->unlockAsync(passphrase));
             // Writes fail only while this object lives, that is, only for the add below.
             const FailingSync disk;
             EXPECT_FALSE(runTask(store->addNoteAsync(noteText)));
         },
         "the temporary file was not flushed to disk"},
        {"save over another writer's file",
         [&] {
             // A trailing space keeps the JSON valid but changes the bytes the store last read.
             writeFile(fileBytes() + ' ');
             EXPECT_TRUE(runTask(store->addNoteAsync(noteText))); // once read again
         },
         "changed on disk since this program read it"},
        {"backup by a wrong passphrase",
         [&] {
             EXPECT_THROW(runTask(store->importBackupAsync(backup, wrongSecret, false)),
                          VaultAuthError);
         },
         "wrong passphrase, or the file was altered"},
    };

    // Capture starts after the setup, so only the lines of the cases are checked.
    const VaultLogLines log(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail();
        const QStringList lines = VaultLogLines::take();
        // The cause must appear on exactly one line: logged, and logged once.
        EXPECT_TRUE(lines.filter(QString::fromUtf8(c.cause)).size() == 1)
            << lines.join(u'\n').toStdString();
        for (const QString& secret :
             {passphrase, wrongSecret, recoveryKey, wrongKey, noteText, phone})
            EXPECT_FALSE(lines.join(u'\n').contains(secret)) << secret.toStdString();
    }
}

TEST_F(VaultLogTest, QuietUnlessTurnedOn)
{
    // Rules from the environment could turn the category on.
    if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        GTEST_SKIP() << "the environment sets logging rules";
    std::unique_ptr<VaultStore> store = makeVault();
    store->lock();
    const VaultLogLines log(false);
    runTask(store->unlockAsync(QStringLiteral("not the right one")));
    // The user still sees only the plain message.
    EXPECT_EQ(store->error(), QStringLiteral("Wrong passphrase"));
    EXPECT_EQ(VaultLogLines::take(), QStringList());
}
