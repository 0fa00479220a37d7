#pragma once

#include "fakes/FakeSecretStore.h"
#include "fakes/FakeUserPresence.h"
#include "support/FailingSync.h"
#include "support/FileModes.h"
#include "support/QtPrinting.h"
#include "support/RunTask.h"
#include "support/ScratchHome.h"
#include "support/VaultWrites.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>

namespace ringlore::test {

// Cheap Argon2id parameters inside the accepted range.
inline const VaultKdfParams cheapKdf{64, 1, 1};
inline const QString passphrase = QStringLiteral("correct horse");

// What a save says when the folder the vault file is written in is not private.
inline QString notPrivateError(const QString& folder)
{
    return QStringLiteral("Could not save vault: others may open its folder %1, or it is not "
                          "yours. The folder must be your own and closed to others (chmod 700).")
        .arg(folder);
}

// Edits the note as the lists show it, as its editor does.
inline QCoro::Task<bool> editNote(VaultStore& store, QString id, QString text)
{
    VaultStore::EditBase base = store.editBase(VaultCollection::notes, id);
    return store.updateNoteAsync(std::move(id), std::move(text), std::move(base));
}

// A scratch home with a vault location in it, a fake secret store and presence check, and
// stores over that location.
class VaultStoreTest : public testing::Test {
protected:
    QString vaultPath() const { return home.path() + QStringLiteral("/vault/vault.json"); }

    // A store over the vault location. With a writer of its own it stands for another copy of
    // the program.
    std::unique_ptr<VaultStore>
    makeStore(VaultKdfParams kdf = cheapKdf, std::shared_ptr<VaultWriter> writer = nullptr,
              std::chrono::milliseconds lockWait = std::chrono::seconds(30))
    {
        VaultStore::Environment env;
        env.secrets = secrets;
        env.presence = presence;
        env.writer = std::move(writer);
        env.lockWait = lockWait;
        return std::make_unique<VaultStore>(vaultPath(), kdf, std::move(env));
    }

    // A store with a new vault, unlocked.
    std::unique_ptr<VaultStore> makeVault()
    {
        std::unique_ptr<VaultStore> store = makeStore();
        runTask(store->setupAsync(passphrase, passphrase));
        EXPECT_FALSE(store->isLocked());
        return store;
    }

    static std::map<QString, QString> notesById(const VaultStore& store)
    {
        std::map<QString, QString> notes;
        for (const VaultNoteItem& note : store.notes())
            notes[note.id] = note.text;
        return notes;
    }

    QByteArray fileBytes() const
    {
        QFile file(vaultPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QJsonObject fileObject() const { return QJsonDocument::fromJson(fileBytes()).object(); }

    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(vaultPath()).path());
        QFile file(vaultPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The master key of the vault in the file, unwrapped with the passphrase.
    SecureBytes masterKey() const
    {
        return VaultCrypto().unwrapWithPassphrase(
            VaultCrypto::decodeKeyring(fileObject().value(QStringLiteral("keyring")).toString()),
            passphrase);
    }

    QJsonObject fileRecords(const QString& collection) const
    {
        return fileObject()
            .value(QStringLiteral("records"))
            .toObject()
            .value(collection)
            .toObject();
    }

    // The opened text of a record in the file.
    QString openedRecord(const QString& collection, const QString& id) const
    {
        return VaultCrypto().openString(fileRecords(collection).value(id).toString(), masterKey());
    }

    // Seals the text with the vault's key and files it under the collection and id, as a
    // record written elsewhere (the phone app, an import) would be.
    void injectRecord(const QString& collection, const QString& id, const QString& text) const
    {
        setFileRecord(collection, id, VaultCrypto().sealString(text, masterKey()));
    }

    // Sets one member of a collection in the file's "records" to any JSON value.
    void setFileRecord(const QString& collection, const QString& id, const QJsonValue& value) const
    {
        QJsonObject file = fileObject();
        QJsonObject records = file.value(QStringLiteral("records")).toObject();
        QJsonObject members = records.value(collection).toObject();
        members.insert(id, value);
        records.insert(collection, members);
        file.insert(QStringLiteral("records"), records);
        writeFile(QJsonDocument(file).toJson());
    }

    // Every later write of the vault file fails, as under a failing disk, until unblockWrites.
    void blockWrites() { m_failingDisk.emplace(); }
    void unblockWrites() { m_failingDisk.reset(); }

    ScratchHome home;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeUserPresence> presence = std::make_shared<FakeUserPresence>();

private:
    std::optional<FailingSync> m_failingDisk;
};

} // namespace ringlore::test
