#include "vault/VaultBackupPayload.h"

#include "vault/JsonText.h"
#include "vault/RecordCipher.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultLog.h"
#include "vault/VaultRecordReaders.h"

#include <QHash>
#include <QStringList>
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
void keepOpened(OpenedRecords<Item>& opened, const QString& id, const StoredText& stored,
                QByteArrayView text, Reader read)
{
    opened.insert_or_assign(id, std::pair(stored, read(text, id)));
}

void keepOpened(OpenedItems& opened, const QString& collection, const QString& id,
                const StoredText& stored, QByteArrayView text)
{
    if (collection == VaultCollection::contacts)
        keepOpened(std::get<OpenedRecords<VaultContactItem>>(opened), id, stored, text,
                   &VaultRecordReaders::decodeContact);
    else if (collection == VaultCollection::promises)
        keepOpened(std::get<OpenedRecords<VaultPromiseItem>>(opened), id, stored, text,
                   &VaultRecordReaders::decodePromise);
    else if (collection == VaultCollection::notes)
        keepOpened(std::get<OpenedRecords<VaultNoteItem>>(opened), id, stored, text,
                   &VaultRecordReaders::decodeNote);
    else if (collection == VaultCollection::drafts)
        keepOpened(std::get<OpenedRecords<VaultDraftItem>>(opened), id, stored, text,
                   &VaultRecordReaders::decodeDraft);
    else if (collection == VaultCollection::audio)
        keepOpened(std::get<OpenedRecords<VaultAudioItem>>(opened), id, stored, text,
                   &VaultRecordReaders::decodeAudio);
}

// The payload's collections object; throws VaultAuthError when there is none.
Members payloadCollections(const QString& payload)
{
    const std::optional<Members> top = JsonText::objectMembers(payload);
    const JsonText::Member* collections = top ? JsonText::find(*top, u"collections") : nullptr;
    std::optional<Members> members = collections && isObjectText(collections->value)
                                         ? JsonText::objectMembers(collections->value)
                                         : std::nullopt;
    if (!members) {
        qCWarning(lcVault, "The backup opened but its payload holds no \"collections\" object");
        throw VaultAuthError();
    }
    return std::move(*members);
}

} // namespace

VaultBackupPayload::VaultBackupPayload(CryptoBackend& random, std::function<QString()> newId)
    : m_random(&random), m_newId(std::move(newId))
{
}

QString VaultBackupPayload::sealBackup(SecureBytes key, VaultRecordMap records, VaultKdfParams kdf,
                                       QString secret) const
{
    const CleansedOnExit wipe(secret);
    try {
        RecordCipher cipher(*m_random, key);
        SecureBytes plaintext;
        QStringList collections;
        std::int64_t leftOut = 0;
        for (const auto& [name, collection] : records.collections()) {
            QStringList objects;
            for (const auto& [id, stored] : collection) {
                const std::optional<Members> members =
                    cipher.open(stored.view(), plaintext)
                        ? JsonText::objectMembers(RecordCipher::openedText(plaintext))
                        : std::nullopt;
                if (members)
                    objects.append(JsonText::objectText(*members));
                else
                    ++leftOut;
            }
            if (!objects.isEmpty())
                collections.append(JsonText::quote(name) + QStringLiteral(":[") +
                                   objects.join(u',') + u']');
        }
        if (leftOut > 0)
            qCWarning(lcVault,
                      "%lld records left out of the backup: they do not open with the vault's "
                      "key or are not JSON objects",
                      static_cast<long long>(leftOut));
        const QString payload =
            QStringLiteral("{\"collections\":{") + collections.join(u',') + QStringLiteral("}}");
        return VaultCrypto(*m_random).makeBackupEnvelope(payload, secret, false, kdf.memoryKiB,
                                                         kdf.iterations, kdf.parallelism);
    } catch (const std::exception& e) {
        qCWarning(lcVault, "The backup was not made: %s", e.what());
        throw;
    }
}

std::shared_ptr<VaultBackupPayload::Merge> VaultBackupPayload::prepareImport(SecureBytes key,
                                                                             QString backupText,
                                                                             QString secret,
                                                                             bool isRecovery) const
{
    const CleansedOnExit wipe(secret);
    auto merge = std::make_shared<Merge>();
    try {
        const Members collections = payloadCollections(
            VaultCrypto(*m_random).openBackupEnvelope(backupText, secret, isRecovery));
        RecordCipher cipher(*m_random, key);
        const std::vector<bool> hidden = hiddenMembers(collections);
        for (std::size_t i = 0; i < collections.size(); ++i) {
            const JsonText::Member& collection = collections[i];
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
                const QString id = own ? *own : m_newId();
                JsonText::set(*record, QStringLiteral("id"), JsonText::quote(id));
                const QByteArray text = JsonText::objectText(*record).toUtf8();
                StoredText sealed;
                try {
                    sealed = StoredText(cipher.seal(bytesOf(text)));
                } catch (const std::exception& e) {
                    qCWarning(lcVault, "A record of the backup was not sealed: %s", e.what());
                    continue;
                }
                keepOpened(merge->opened, collection.name, id, sealed, text);
                merge->records.push_back({collection.name, id, std::move(sealed)});
                ++stored;
            }
            if (stored > 0) {
                merge->summary.written += stored;
                ++merge->summary.collections;
            }
        }
    } catch (const VaultAuthError&) {
        // Logged where it was found.
        merge->failure = std::current_exception();
    } catch (const std::exception& e) {
        qCWarning(lcVault, "The backup was not imported: %s", e.what());
        merge->failure = std::current_exception();
    }
    return merge;
}

} // namespace ringlore
