// The vault file and the record operations of VaultStore.
#include "vault/JsonText.h"
#include "vault/VaultFileFormat.h"
#include "vault/VaultLog.h"
#include "vault/VaultRecordReaders.h"
#include "vault/VaultRecordText.h"
#include "vault/VaultStore.h"
#include "vault/WorkerResult.h"

#include <QtConcurrent/QtConcurrentRun>

namespace ringlore {

namespace {

const QString couldNotSave = QStringLiteral("Could not save vault");
const QString changedElsewhere =
    QStringLiteral("The Private Space was changed elsewhere and could not be read again.");
// Times a change catches up with writes of other copies before it gives up.
constexpr int catchUpRounds = 3;
const QString notConfirmed =
    QStringLiteral("Saved, but the disk did not confirm it: a power cut could undo this change.");

QByteArray utf8Of(const QString& text)
{
    return text.toUtf8();
}

} // namespace

VaultFile::Outcome VaultStore::save()
{
    if (!m_keyring)
        return VaultFile::Outcome::failed;
    if (m_legacyFile) {
        // The old file holds entries that the new one no longer carries.
        if (!m_file.keepLegacyCopy(*m_legacyFile))
            return VaultFile::Outcome::failed;
        m_legacyFile.reset();
    }
    const VaultFile::Outcome outcome =
        m_file.write(VaultFileFormat::fileText(*m_keyring, m_records), m_fileVersion);
    if (outcome == VaultFile::Outcome::unconfirmed)
        setWarning(notConfirmed);
    else if (outcome == VaultFile::Outcome::written && m_warning)
        setWarning(std::nullopt);
    return outcome;
}

void VaultStore::decodeItems()
{
    if (!m_masterKey)
        return;
    RecordCipher cipher(*m_env.crypto, *m_masterKey);
    publishItems(VaultItemLists::openItems(m_records, cipher, m_opened));
}

QCoro::Task<bool> VaultStore::putRecord(QString collection, QString id, QString text)
{
    if (!isUnlocked())
        co_return false;
    StoredText stored;
    try {
        stored = StoredText(RecordCipher(*m_env.crypto, *m_masterKey).seal(bytesOf(utf8Of(text))));
    } catch (const std::exception& e) {
        qCWarning(lcVault, "A record was not sealed: %s", e.what());
        co_return false;
    }
    Edits edits{{std::move(collection), std::move(id), std::move(stored)}};
    const bool kept = co_await commit(std::move(edits), {});
    co_return kept;
}

QCoro::Task<bool> VaultStore::commit(Edits edits, OpenedItems opened)
{
    VaultFile::Outcome outcome = applyAndSave(edits, opened);
    // Another copy wrote the file: read it again, then apply the edits to what it holds.
    // Locked meanwhile, the user has left: the edits go with the vault's key.
    const QPointer<VaultStore> store(this);
    for (int round = 0; outcome == VaultFile::Outcome::changedElsewhere && round < catchUpRounds;
         ++round) {
        const quint64 epoch = m_keysEpoch;
        const std::optional<VaultFile::Version> seen = m_fileVersion;
        std::shared_ptr<VaultSession> fresh = co_await resultLater(QtConcurrent::run(
            &VaultSessionOpener::reopen, opener(), *m_masterKey, *m_keyring, m_opened));
        if (!store || store->m_keysEpoch != epoch)
            co_return false;
        if (!fresh)
            break;
        // A save of this store's since the read started holds more than the read.
        if (store->m_fileVersion == seen)
            store->takeRecords(*fresh);
        outcome = store->applyAndSave(edits, opened);
    }
    if (outcome == VaultFile::Outcome::changedElsewhere) {
        qCWarning(lcVault, "A change was dropped: the vault file was changed elsewhere and "
                           "could not be read again");
        store->setError(changedElsewhere);
    } else if (outcome == VaultFile::Outcome::failed) {
        store->setError(couldNotSave);
    }
    co_return VaultFile::holdsWrite(outcome);
}

VaultFile::Outcome VaultStore::applyAndSave(const Edits& edits, OpenedItems& opened)
{
    std::vector<VaultRecordMap::Replaced> replaced = m_records.apply(edits);
    const VaultFile::Outcome outcome = save();
    if (!VaultFile::holdsWrite(outcome)) {
        m_records.undo(edits, std::move(replaced));
        return outcome;
    }
    auto takeIn = [](auto& into, auto& from) {
        for (auto& [id, entry] : from)
            into.insert_or_assign(id, std::move(entry));
        from.clear();
    };
    takeIn(std::get<0>(m_opened), std::get<0>(opened));
    takeIn(std::get<1>(m_opened), std::get<1>(opened));
    takeIn(std::get<2>(m_opened), std::get<2>(opened));
    takeIn(std::get<3>(m_opened), std::get<3>(opened));
    takeIn(std::get<4>(m_opened), std::get<4>(opened));
    decodeItems();
    return outcome;
}

void VaultStore::takeRecords(VaultSession& session)
{
    m_records = std::move(session.records);
    m_opened = std::move(session.opened);
    m_fileVersion = session.fileVersion;
    if (session.legacyFile)
        m_legacyFile = std::move(session.legacyFile);
    publishItems(std::move(session.items));
}

std::optional<QString> VaultStore::recordText(const QString& collection, const QString& id) const
{
    const StoredText* stored = m_masterKey ? m_records.find(collection, id) : nullptr;
    SecureBytes plaintext;
    if (!stored || !RecordCipher(*m_env.crypto, *m_masterKey).open(stored->view(), plaintext))
        return std::nullopt;
    return RecordCipher::openedText(plaintext);
}

QCoro::Task<bool> VaultStore::deleteRecordAsync(QString collection, QString id)
{
    if (!isUnlocked())
        co_return false;
    Edits edits{{std::move(collection), std::move(id), std::nullopt}};
    const bool kept = co_await commit(std::move(edits), {});
    co_return kept;
}

QCoro::Task<bool> VaultStore::addNoteAsync(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    const QString id = newId();
    const bool kept =
        co_await putRecord(VaultCollection::notes, id, VaultRecordText::note(id, trimmed));
    co_return kept;
}

QCoro::Task<bool> VaultStore::addPromiseAsync(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    const QString id = newId();
    QString record = VaultRecordText::built({{QLatin1StringView("id"), JsonText::quote(id)},
                                             {QLatin1StringView("text"), JsonText::quote(trimmed)},
                                             {QLatin1StringView("done"), QStringLiteral("false")}});
    const bool kept = co_await putRecord(VaultCollection::promises, id, std::move(record));
    co_return kept;
}

QCoro::Task<bool> VaultStore::addContactAsync(QString name, QString phone)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    const QString id = newId();
    QString record = VaultRecordText::built({{QLatin1StringView("id"), JsonText::quote(id)},
                                             {QLatin1StringView("name"), JsonText::quote(trimmed)},
                                             {QLatin1StringView("phone"), JsonText::quote(phone)}});
    const bool kept = co_await putRecord(VaultCollection::contacts, id, std::move(record));
    co_return kept;
}

QCoro::Task<bool> VaultStore::updateNoteAsync(QString id, QString text)
{
    const std::optional<QString> stored = recordText(VaultCollection::notes, id);
    std::optional<std::vector<JsonText::Member>> members =
        stored ? JsonText::objectMembers(*stored) : std::nullopt;
    if (!members)
        co_return false;
    JsonText::set(*members, QStringLiteral("text"), JsonText::quote(text));
    const bool kept =
        co_await putRecord(VaultCollection::notes, id, JsonText::objectText(*members));
    co_return kept;
}

QCoro::Task<bool> VaultStore::togglePromiseAsync(QString id)
{
    const std::optional<QString> stored = recordText(VaultCollection::promises, id);
    std::optional<std::vector<JsonText::Member>> members =
        stored ? JsonText::objectMembers(*stored) : std::nullopt;
    if (!members)
        co_return false;
    const bool done = VaultRecordReaders::decodePromise(utf8Of(*stored), id)->done;
    JsonText::set(*members, QStringLiteral("done"),
                  done ? QStringLiteral("false") : QStringLiteral("true"));
    const bool kept =
        co_await putRecord(VaultCollection::promises, id, JsonText::objectText(*members));
    co_return kept;
}

} // namespace ringlore
