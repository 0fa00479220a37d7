#include "vault/VaultBackupPayload.h"

#include "platform/JsonParser.h"
#include "vault/JsonText.h"
#include "vault/RecordCipher.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultLog.h"
#include "vault/VaultRecordReaders.h"

#include <QHash>
#include <algorithm>

namespace ringlore {

namespace {

using Members = std::vector<JsonParser::MemberText>;

constexpr QLatin1StringView idName("id");

// The member's name with the quotation marks that stand around it in the text.
QByteArrayView nameLiteral(const JsonParser::MemberText& member)
{
    return {member.name.data() - 1, member.name.size() + 2};
}

void appendCompact(SecureBytes& out, QByteArrayView valueText)
{
    JsonParser::compactStretches(valueText,
                                 [&out](QByteArrayView stretch) { append(out, stretch); });
}

// The index of the last member named "id" (the one readers take), or -1.
qsizetype lastIdMember(const Members& record)
{
    for (qsizetype i = qsizetype(record.size()) - 1; i >= 0; --i)
        if (JsonParser::nameIs(record[std::size_t(i)].name, idName))
            return i;
    return -1;
}

// The id of a payload record: its "id" when that is a non-empty string.
std::optional<QString> ownId(const Members& record, qsizetype idMember)
{
    std::optional<QString> text =
        idMember >= 0 ? JsonParser::stringValue(record[std::size_t(idMember)].value) : std::nullopt;
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// The record's compact text with its id: each member as written, white space outside strings
// dropped; the last "id" takes the id where it stands (earlier ones go), or the id is appended.
void writeRecord(const Members& record, qsizetype idMember, const QString& id, SecureBytes& out)
{
    const QByteArray idValue = JsonText::quote(id).toUtf8();
    out.clear();
    out.push_back('{');
    auto next = [&out](QByteArrayView name) {
        if (out.size() > 1)
            out.push_back(',');
        append(out, name);
        out.push_back(':');
    };
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (qsizetype(i) == idMember) {
            next(nameLiteral(record[i]));
            append(out, idValue);
        } else if (!JsonParser::nameIs(record[i].name, idName)) {
            next(nameLiteral(record[i]));
            appendCompact(out, record[i].value);
        }
    }
    if (idMember < 0) {
        next("\"id\"");
        append(out, idValue);
    }
    out.push_back('}');
}

// For each member, whether a later one has the same name: readers take the last one.
std::vector<bool> hiddenMembers(const std::vector<QString>& names)
{
    QHash<QString, std::size_t> last;
    last.reserve(qsizetype(names.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
        last.insert(names[i], i);
    std::vector<bool> hidden(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        hidden[i] = last.value(names[i]) != i;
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

// The members of the payload's collections object, views into the payload; throws
// VaultAuthError when there is none (a payload that is not strict UTF-8 JSON included).
Members payloadCollections(QByteArrayView payload)
{
    Members top;
    Members collections;
    const JsonParser::MemberText* found = nullptr;
    if (JsonParser::memberTexts(payload, top))
        for (auto it = top.rbegin(); it != top.rend() && !found; ++it)
            if (JsonParser::nameIs(it->name, QLatin1StringView("collections")))
                found = &*it;
    if (!found || !found->value.startsWith('{') ||
        !JsonParser::memberTexts(found->value, collections)) {
        qCWarning(lcVault, "The backup opened but its payload holds no \"collections\" object");
        throw VaultAuthError();
    }
    return collections;
}

// An upper bound of the payload's size: a record's stored form is the Base64 of its sealed
// text, which is longer than the record. The payload's storage is wiped whole when it goes, so
// it is reserved at once near what it will hold, with room for the tag that sealing adds,
// rather than doubled as it grows, which would leave up to half of it to wipe unused.
std::size_t payloadRoom(const VaultRecordMap& records)
{
    std::size_t room = 64 + CryptoBackend::tagLength;
    for (const auto& [name, collection] : records.collections()) {
        room += std::size_t(name.size()) * 6 + 8;
        for (const auto& [id, stored] : collection)
            room += std::size_t(stored.view().size()) * 3 / 4 + 1;
    }
    return room;
}

} // namespace

VaultBackupPayload::VaultBackupPayload(CryptoBackend& random, std::function<QString()> newId)
    : m_random(&random), m_newId(std::move(newId))
{
}

std::optional<QByteArray> VaultBackupPayload::sealBackup(SecureBytes key, VaultRecordMap records,
                                                         VaultKdfParams kdf, QString secret) const
{
    const CleansedOnExit wipe(secret);
    try {
        RecordCipher cipher(*m_random, key);
        SecureBytes payload;
        payload.reserve(payloadRoom(records));
        append(payload, "{\"collections\":{");
        SecureBytes plaintext;
        Members members;
        std::int64_t leftOut = 0;
        for (const auto& [name, collection] : records.collections()) {
            // A collection none of whose records opens is left out whole.
            const std::size_t start = payload.size();
            if (payload.back() != '{')
                payload.push_back(',');
            append(payload, JsonText::quote(name).toUtf8());
            append(payload, ":[");
            bool empty = true;
            for (const auto& [id, stored] : collection) {
                if (!cipher.open(stored.view(), plaintext) ||
                    !JsonParser::memberTexts(RecordCipher::bytesView(plaintext), members)) {
                    ++leftOut;
                    continue;
                }
                if (!empty)
                    payload.push_back(',');
                appendCompact(payload, RecordCipher::bytesView(plaintext));
                empty = false;
            }
            if (empty)
                payload.resize(start);
            else
                payload.push_back(']');
        }
        append(payload, "}}");
        if (leftOut > 0)
            qCWarning(lcVault,
                      "%lld records left out of the backup: they do not open with the vault's "
                      "key or are not JSON objects",
                      static_cast<long long>(leftOut));
        return VaultCrypto(*m_random).makeBackupEnvelope(
            std::move(payload), secret, false, kdf.memoryKiB, kdf.iterations, kdf.parallelism);
    } catch (const std::exception& e) {
        qCWarning(lcVault, "The backup was not made: %s", e.what());
    } catch (...) {
        qCWarning(lcVault, "The backup was not made");
    }
    return std::nullopt;
}

std::shared_ptr<VaultBackupPayload::Merge> VaultBackupPayload::prepareImport(SecureBytes key,
                                                                             QByteArray backup,
                                                                             QString secret,
                                                                             bool isRecovery) const
{
    const CleansedOnExit wipe(secret);
    auto merge = std::make_shared<Merge>();
    try {
        const SecureBytes payload =
            VaultCrypto(*m_random).openBackupEnvelope(std::move(backup), secret, isRecovery);
        const Members collections = payloadCollections(RecordCipher::bytesView(payload));
        std::vector<QString> names;
        names.reserve(collections.size());
        for (const JsonParser::MemberText& collection : collections)
            names.push_back(JsonParser::memberName(collection.name));
        const std::vector<bool> hidden = hiddenMembers(names);
        RecordCipher cipher(*m_random, key);
        std::vector<QByteArrayView> elements;
        Members members;
        SecureBytes text;
        for (std::size_t i = 0; i < collections.size(); ++i) {
            if (hidden[i] || !JsonParser::elementTexts(collections[i].value, elements) ||
                !std::all_of(elements.begin(), elements.end(),
                             [](QByteArrayView element) { return element.startsWith('{'); }))
                continue;
            std::int64_t stored = 0;
            for (const QByteArrayView element : elements) {
                if (!JsonParser::memberTexts(element, members))
                    continue;
                const qsizetype idMember = lastIdMember(members);
                const std::optional<QString> own = ownId(members, idMember);
                const QString id = own ? *own : m_newId();
                writeRecord(members, idMember, id, text);
                StoredText sealed;
                try {
                    sealed = StoredText(cipher.seal(text));
                } catch (const std::exception& e) {
                    qCWarning(lcVault, "A record of the backup was not sealed: %s", e.what());
                    continue;
                }
                keepOpened(merge->opened, names[i], id, sealed, RecordCipher::bytesView(text));
                merge->records.push_back({names[i], id, std::move(sealed)});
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
    } catch (...) {
        qCWarning(lcVault, "The backup was not imported");
        merge->failure = std::current_exception();
    }
    return merge;
}

} // namespace ringlore
