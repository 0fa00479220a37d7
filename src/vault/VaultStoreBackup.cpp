// Backup export and import of VaultStore. Records travel as their JSON text, so members
// this program does not read reach the other side exactly as they were written.
#include "vault/JsonText.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultRecordReaders.h"
#include "vault/VaultStore.h"
#include "vault/WorkerResult.h"

#include <QHash>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace ringlore {

namespace {

using Members = std::vector<JsonText::Member>;

bool isObjectText(const QString& text)
{
    return text.startsWith(u'{');
}

// The id of a payload record: its "id" when that is a non-empty string.
std::optional<QString> ownId(const Members& record)
{
    const JsonText::Member* id = JsonText::find(record, u"id");
    std::optional<QString> text = id ? JsonText::stringValue(id->value) : std::nullopt;
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// For each member, whether a later one has the same name: readers take the last one.
std::vector<bool> hiddenMembers(const Members& members)
{
    QHash<QString, std::size_t> last;
    last.reserve(qsizetype(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i)
        last.insert(members[i].name, i);
    std::vector<bool> hidden(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        hidden[i] = last.value(members[i].name) != i;
    return hidden;
}

// Files the item a record of one of the five collections gives, for the store to take in
// without opening the record again.
template <typename Item, typename Reader>
void keepOpened(std::map<QString, std::pair<StoredText, std::optional<Item>>>& opened,
                const QString& id, const StoredText& stored, QByteArrayView text, Reader read)
{
    opened.insert_or_assign(id, std::pair(stored, read(text, id)));
}

} // namespace

QString VaultStore::sealBackup(Context context, SecureBytes key, VaultRecordMap records,
                               VaultKdfParams kdf, QString secret)
{
    const CleansedOnExit wipe(secret);
    RecordCipher cipher(*context.random, key);
    SecureBytes plaintext;
    QStringList collections;
    for (const auto& [name, collection] : records.collections()) {
        QStringList objects;
        for (const auto& [id, stored] : collection) {
            if (!cipher.open(stored.view(), plaintext))
                continue;
            const std::optional<Members> members =
                JsonText::objectMembers(RecordCipher::openedText(plaintext));
            if (members)
                objects.append(JsonText::objectText(*members));
        }
        if (!objects.isEmpty())
            collections.append(JsonText::quote(name) + QStringLiteral(":[") + objects.join(u',') +
                               u']');
    }
    const QString payload =
        QStringLiteral("{\"collections\":{") + collections.join(u',') + QStringLiteral("}}");
    return VaultCrypto(*context.random)
        .makeBackupEnvelope(payload, secret, false, kdf.memoryKiB, kdf.iterations, kdf.parallelism);
}

QString VaultStore::exportBackup(const QString& secret) const
{
    if (!isUnlocked() || !m_keyring)
        throw VaultAuthError();
    return sealBackup(context(), *m_masterKey, m_records, m_keyring->kdf, secret);
}

QCoro::Task<QString> VaultStore::exportBackupAsync(QString secret)
{
    if (m_busy)
        throw VaultBusyError();
    if (!isUnlocked() || !m_keyring)
        throw VaultAuthError();
    const BusyScope busy(this);
    const quint64 epoch = m_keysEpoch;
    QString backup =
        co_await resultLater(QtConcurrent::run(&VaultStore::sealBackup, context(), *m_masterKey,
                                               m_records, m_keyring->kdf, std::move(secret)));
    VaultStore* store = busy.store();
    // Locked meanwhile: the user has left the vault, and its backup goes with it.
    if (!store || store->m_keysEpoch != epoch || !store->isUnlocked())
        throw VaultAuthError();
    co_return backup;
}

std::shared_ptr<VaultStore::Merge> VaultStore::prepareImport(Context context, SecureBytes key,
                                                             QString backupText, QString secret,
                                                             bool isRecovery)
{
    const CleansedOnExit wipe(secret);
    auto merge = std::make_shared<Merge>();
    try {
        const QString payload =
            VaultCrypto(*context.random).openBackupEnvelope(backupText, secret, isRecovery);
        const std::optional<Members> top = JsonText::objectMembers(payload);
        const JsonText::Member* collectionsMember =
            top ? JsonText::find(*top, u"collections") : nullptr;
        const std::optional<Members> collections =
            collectionsMember && isObjectText(collectionsMember->value)
                ? JsonText::objectMembers(collectionsMember->value)
                : std::nullopt;
        if (!collections)
            throw VaultAuthError();

        RecordCipher cipher(*context.random, key);
        const std::vector<bool> hidden = hiddenMembers(*collections);
        for (std::size_t i = 0; i < collections->size(); ++i) {
            const JsonText::Member& collection = (*collections)[i];
            const std::optional<std::vector<QString>> elements =
                JsonText::arrayElements(collection.value);
            if (hidden[i] || !elements ||
                !std::all_of(elements->begin(), elements->end(), isObjectText))
                continue;
            std::int64_t stored = 0;
            for (const QString& element : *elements) {
                std::optional<Members> record = JsonText::objectMembers(element);
                if (!record)
                    continue;
                const std::optional<QString> own = ownId(*record);
                const QString id = own ? *own : context.newId();
                JsonText::set(*record, QStringLiteral("id"), JsonText::quote(id));
                const QByteArray text = JsonText::objectText(*record).toUtf8();
                StoredText sealed;
                try {
                    sealed = StoredText(cipher.seal(bytesOf(text)));
                } catch (const std::exception&) {
                    continue;
                }
                const QString& name = collection.name;
                if (name == VaultCollection::contacts)
                    keepOpened(std::get<Opened<VaultContactItem>>(merge->opened), id, sealed, text,
                               &VaultRecordReaders::decodeContact);
                else if (name == VaultCollection::promises)
                    keepOpened(std::get<Opened<VaultPromiseItem>>(merge->opened), id, sealed, text,
                               &VaultRecordReaders::decodePromise);
                else if (name == VaultCollection::notes)
                    keepOpened(std::get<Opened<VaultNoteItem>>(merge->opened), id, sealed, text,
                               &VaultRecordReaders::decodeNote);
                else if (name == VaultCollection::drafts)
                    keepOpened(std::get<Opened<VaultDraftItem>>(merge->opened), id, sealed, text,
                               &VaultRecordReaders::decodeDraft);
                else if (name == VaultCollection::audio)
                    keepOpened(std::get<Opened<VaultAudioItem>>(merge->opened), id, sealed, text,
                               &VaultRecordReaders::decodeAudio);
                merge->records.push_back({name, id, std::move(sealed)});
                ++stored;
            }
            if (stored > 0) {
                merge->summary.written += stored;
                ++merge->summary.collections;
            }
        }
    } catch (...) {
        merge->failure = std::current_exception();
    }
    return merge;
}

VaultStore::RestoreSummary VaultStore::finishImport(std::shared_ptr<Merge> merge)
{
    if (merge->failure)
        std::rethrow_exception(merge->failure);
    VaultRecordMap before = m_records;
    for (const Merge::Record& record : merge->records)
        m_records.put(record.collection, record.id, record.stored);
    if (!commitRecords(std::move(before), &merge->opened))
        throw VaultSaveError();
    return merge->summary;
}

VaultStore::RestoreSummary VaultStore::importBackup(const QString& backupText,
                                                    const QString& secret, bool isRecovery)
{
    if (!isUnlocked())
        throw VaultAuthError();
    return finishImport(prepareImport(context(), *m_masterKey, backupText, secret, isRecovery));
}

QCoro::Task<VaultStore::RestoreSummary>
VaultStore::importBackupAsync(QString backupText, QString secret, bool isRecovery)
{
    if (m_busy)
        throw VaultBusyError();
    if (!isUnlocked())
        throw VaultAuthError();
    const BusyScope busy(this);
    const quint64 epoch = m_keysEpoch;
    std::shared_ptr<Merge> merge = co_await resultLater(
        QtConcurrent::run(&VaultStore::prepareImport, context(), *m_masterKey,
                          std::move(backupText), std::move(secret), isRecovery));
    VaultStore* store = busy.store();
    // Locked meanwhile: the records were sealed with a key the store no longer holds.
    if (!store || store->m_keysEpoch != epoch || !store->isUnlocked())
        throw VaultAuthError();
    co_return store->finishImport(std::move(merge));
}

} // namespace ringlore
