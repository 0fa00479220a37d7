// The vault file and the record operations of VaultStore.
#include "vault/JsonParser.h"
#include "vault/JsonText.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultJson.h"
#include "vault/VaultRecordReaders.h"
#include "vault/VaultStore.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace ringlore {

namespace {

const QString couldNotSave = QStringLiteral("Could not save vault");

// A record built here: {"name":value,...} with each value a JSON text.
QString builtRecord(std::initializer_list<std::pair<QLatin1StringView, QString>> members)
{
    std::vector<JsonText::Member> built;
    for (const auto& [name, value] : members)
        JsonText::set(built, name, value);
    return JsonText::objectText(built);
}

QString noteRecord(const QString& id, const QString& text)
{
    return builtRecord({{QLatin1StringView("id"), JsonText::quote(id)},
                        {QLatin1StringView("text"), JsonText::quote(text)}});
}

// A legacy entry's text: title and body joined by a blank line, or whichever is not empty.
QString legacyText(const QJsonObject& opened)
{
    const QString title = opened.value(QLatin1StringView("title")).toString();
    const QString body = opened.value(QLatin1StringView("body")).toString();
    if (!title.isEmpty() && !body.isEmpty())
        return title + QStringLiteral("\n\n") + body;
    return title.isEmpty() ? body : title;
}

// The items of one collection; a record whose sealed text is the one it had when it was
// last opened keeps the item it gave then.
template <typename Item, typename Reader>
void readCollection(const VaultRecordMap& records, const VaultCrypto& crypto, ByteView key,
                    QLatin1StringView collection, Reader read,
                    std::map<QString, std::pair<QString, std::optional<Item>>>& opened,
                    std::vector<Item>& items)
{
    std::map<QString, std::pair<QString, std::optional<Item>>> now;
    const auto found = records.collections().find(QString(collection));
    if (found != records.collections().end()) {
        for (const auto& [id, sealedText] : found->second) {
            auto& entry =
                now.emplace_hint(now.end(), id, std::pair(sealedText, std::nullopt))->second;
            const auto before = opened.find(id);
            if (before != opened.end() && before->second.first == sealedText) {
                entry.second = std::move(before->second.second);
            } else {
                try {
                    entry.second = read(crypto.openString(sealedText, key), id);
                } catch (const VaultAuthError&) {
                }
            }
            if (entry.second)
                items.push_back(*entry.second);
        }
    }
    opened = std::move(now);
}

} // namespace

bool VaultStore::save()
{
    if (!m_keyring)
        return false;
    if (m_legacyFile) {
        // The old file holds entries that the new one no longer carries.
        if (!m_file.keepLegacyCopy(*m_legacyFile))
            return false;
        m_legacyFile.reset();
    }
    // {"keyring", "records", "v"}, pretty, members in name order.
    QByteArray text;
    JsonText::PrettyObject file(text, 0);
    file.member(QStringLiteral("keyring"));
    JsonText::appendString(text, VaultCrypto::encodeKeyring(*m_keyring));
    file.member(QStringLiteral("records"));
    m_records.appendText(text, file.valueDepth());
    file.member(QStringLiteral("v"));
    text += '1';
    file.close();
    text += '\n';
    return m_file.write(text);
}

std::optional<JsonParser::RawMember> VaultStore::FileContents::member(QLatin1StringView name) const
{
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->name == name)
            return *it;
    return std::nullopt;
}

std::optional<VaultStore::FileContents> VaultStore::readFile() const
{
    std::optional<QByteArray> bytes = m_file.read();
    if (!bytes)
        return std::nullopt;
    FileContents file{std::move(*bytes), {}};
    std::optional<std::vector<JsonParser::RawMember>> members =
        JsonParser::objectMembers(file.bytes);
    if (!members)
        return std::nullopt;
    file.members = std::move(*members);
    return file;
}

VaultKeyring VaultStore::readKeyring(const FileContents& file)
{
    const std::optional<JsonParser::RawMember> member = file.member(QLatin1StringView("keyring"));
    const std::optional<QString> keyring =
        member ? JsonParser::stringValue(member->value) : std::nullopt;
    if (!keyring)
        throw VaultAuthError();
    return VaultCrypto::decodeKeyring(*keyring);
}

void VaultStore::loadRecords(const FileContents& file)
{
    m_records = VaultRecordMap::fromText(file.member(QLatin1StringView("records")));
    m_legacyFile.reset();
    const std::optional<JsonParser::RawMember> entries = file.member(QLatin1StringView("entries"));
    if (!entries)
        return;
    m_legacyFile = file.bytes;
    const QJsonValue value = JsonParser::parse(entries->value).value_or(QJsonValue());
    const QJsonArray array = value.toArray();
    if (value.isArray() &&
        std::all_of(array.begin(), array.end(), [](const QJsonValue& e) { return e.isObject(); }))
        convertLegacyEntries(array);
}

void VaultStore::convertLegacyEntries(const QJsonArray& entries)
{
    if (!m_masterKey)
        return;
    for (const QJsonValue element : entries) {
        const QJsonObject entry = element.toObject();
        const QJsonValue sealed = entry.value(QLatin1StringView("sealed"));
        std::optional<QJsonObject> opened;
        try {
            if (sealed.isString())
                opened = VaultJson::parseObject(
                    m_crypto.openString(sealed.toString(), *m_masterKey).toUtf8());
        } catch (const VaultAuthError&) {
        }
        if (!opened)
            continue;
        const QJsonValue ownId = opened->value(QLatin1StringView("id"));
        const QJsonValue entryId = entry.value(QLatin1StringView("id"));
        const QString id = ownId.isString()     ? ownId.toString()
                           : entryId.isString() ? entryId.toString()
                                                : newId();
        const QString text = legacyText(*opened);
        if (text.isEmpty())
            continue;
        try {
            m_records.put(VaultCollection::notes, id,
                          m_crypto.sealString(noteRecord(id, text), *m_masterKey));
        } catch (const std::exception&) {
        }
    }
    // A failed write leaves the entries in the file; the next unlock converts them again.
    save();
}

void VaultStore::decodeItems()
{
    if (!m_masterKey)
        return;
    const ByteView key = *m_masterKey;
    std::vector<VaultContactItem> contacts;
    std::vector<VaultNoteItem> notes;
    std::vector<VaultPromiseItem> promises;
    std::vector<VaultDraftItem> drafts;
    std::vector<VaultAudioItem> audios;
    readCollection(m_records, m_crypto, key, VaultCollection::contacts,
                   &VaultRecordReaders::decodeContact, std::get<Opened<VaultContactItem>>(m_opened),
                   contacts);
    readCollection(m_records, m_crypto, key, VaultCollection::promises,
                   &VaultRecordReaders::decodePromise, std::get<Opened<VaultPromiseItem>>(m_opened),
                   promises);
    readCollection(m_records, m_crypto, key, VaultCollection::notes,
                   &VaultRecordReaders::decodeNote, std::get<Opened<VaultNoteItem>>(m_opened),
                   notes);
    readCollection(m_records, m_crypto, key, VaultCollection::drafts,
                   &VaultRecordReaders::decodeDraft, std::get<Opened<VaultDraftItem>>(m_opened),
                   drafts);
    readCollection(m_records, m_crypto, key, VaultCollection::audio,
                   &VaultRecordReaders::decodeAudio, std::get<Opened<VaultAudioItem>>(m_opened),
                   audios);

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(contacts.begin(), contacts.end(),
              [&](const VaultContactItem& a, const VaultContactItem& b) {
                  return collator.compare(a.name, b.name) < 0;
              });
    std::stable_partition(promises.begin(), promises.end(),
                          [](const VaultPromiseItem& p) { return !p.done; });
    publishItems(std::move(contacts), std::move(notes), std::move(promises), std::move(drafts),
                 std::move(audios));
}

bool VaultStore::putRecord(const QString& collection, const QString& id, const QString& text)
{
    if (!isUnlocked())
        return false;
    QString sealedText;
    try {
        sealedText = m_crypto.sealString(text, *m_masterKey);
    } catch (const std::exception&) {
        return false;
    }
    VaultRecordMap before = m_records;
    m_records.put(collection, id, sealedText);
    return commitRecords(std::move(before));
}

bool VaultStore::commitRecords(VaultRecordMap before)
{
    if (!save()) {
        m_records = std::move(before);
        setError(couldNotSave);
        return false;
    }
    decodeItems();
    return true;
}

std::optional<QString> VaultStore::recordText(const QString& collection, const QString& id) const
{
    const QString* sealedText = m_masterKey ? m_records.find(collection, id) : nullptr;
    if (!sealedText)
        return std::nullopt;
    try {
        return m_crypto.openString(*sealedText, *m_masterKey);
    } catch (const VaultAuthError&) {
        return std::nullopt;
    }
}

bool VaultStore::deleteRecord(const QString& collection, const QString& id)
{
    if (!isUnlocked())
        return false;
    VaultRecordMap before = m_records;
    m_records.remove(collection, id);
    return commitRecords(std::move(before));
}

bool VaultStore::addNote(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString id = newId();
    return putRecord(VaultCollection::notes, id, noteRecord(id, trimmed));
}

bool VaultStore::addPromise(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString id = newId();
    return putRecord(VaultCollection::promises, id,
                     builtRecord({{QLatin1StringView("id"), JsonText::quote(id)},
                                  {QLatin1StringView("text"), JsonText::quote(trimmed)},
                                  {QLatin1StringView("done"), QStringLiteral("false")}}));
}

bool VaultStore::addContact(const QString& name, const QString& phone)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString id = newId();
    return putRecord(VaultCollection::contacts, id,
                     builtRecord({{QLatin1StringView("id"), JsonText::quote(id)},
                                  {QLatin1StringView("name"), JsonText::quote(trimmed)},
                                  {QLatin1StringView("phone"), JsonText::quote(phone)}}));
}

bool VaultStore::updateNote(const QString& id, const QString& text)
{
    const std::optional<QString> stored = recordText(VaultCollection::notes, id);
    std::optional<std::vector<JsonText::Member>> members =
        stored ? JsonText::objectMembers(*stored) : std::nullopt;
    if (!members)
        return false;
    JsonText::set(*members, QStringLiteral("text"), JsonText::quote(text));
    return putRecord(VaultCollection::notes, id, JsonText::objectText(*members));
}

bool VaultStore::togglePromise(const QString& id)
{
    const std::optional<QString> stored = recordText(VaultCollection::promises, id);
    std::optional<std::vector<JsonText::Member>> members =
        stored ? JsonText::objectMembers(*stored) : std::nullopt;
    if (!members)
        return false;
    const bool done = VaultRecordReaders::decodePromise(*stored, id)->done;
    JsonText::set(*members, QStringLiteral("done"),
                  done ? QStringLiteral("false") : QStringLiteral("true"));
    return putRecord(VaultCollection::promises, id, JsonText::objectText(*members));
}

} // namespace ringlore
