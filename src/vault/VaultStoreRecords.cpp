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

// The items of one collection. The opened items are updated in place, walking both maps in
// id order: a record whose stored text is the one it had when it was last opened keeps the
// item it gave then, and only new or changed records are opened.
template <typename Item, typename Reader>
void readCollection(const VaultRecordMap& records, RecordCipher& cipher, SecureBytes& plaintext,
                    QLatin1StringView collection, Reader read,
                    std::map<QString, std::pair<StoredText, std::optional<Item>>>& opened,
                    std::vector<Item>& items)
{
    const auto found = records.collections().find(QString(collection));
    if (found == records.collections().end()) {
        opened.clear();
        return;
    }
    items.reserve(found->second.size());
    auto entry = opened.begin();
    for (const auto& [id, stored] : found->second) {
        while (entry != opened.end() && entry->first < id)
            entry = opened.erase(entry); // its record is gone
        const bool known = entry != opened.end() && entry->first == id;
        if (!known || !(entry->second.first == stored)) {
            if (known)
                entry->second.first = stored;
            else
                entry = opened.emplace_hint(entry, id, std::pair(stored, std::optional<Item>()));
            entry->second.second = cipher.open(stored.view(), plaintext)
                                       ? read(RecordCipher::bytesView(plaintext), id)
                                       : std::nullopt;
        }
        if (entry->second.second)
            items.push_back(*entry->second.second);
        ++entry;
    }
    opened.erase(entry, opened.end());
}

QByteArray utf8Of(const QString& text)
{
    return text.toUtf8();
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
    text.reserve(m_records.textSize() + 4096);
    JsonText::PrettyObject file(text, 0);
    file.member(QStringLiteral("keyring"));
    JsonText::appendString(text, VaultCrypto::encodeKeyring(*m_keyring));
    file.member(QStringLiteral("records"));
    m_records.appendText(text, file.valueDepth());
    file.member(QStringLiteral("v"));
    text += '1';
    file.close();
    text += '\n';
    return m_file.write(text, m_fileVersion);
}

std::optional<JsonParser::RawMember> VaultStore::FileContents::member(QLatin1StringView name) const
{
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->name == name)
            return *it;
    return std::nullopt;
}

std::optional<VaultStore::FileContents> VaultStore::readFile(const VaultFile& vaultFile)
{
    std::optional<VaultFile::Contents> contents = vaultFile.read();
    if (!contents)
        return std::nullopt;
    FileContents file{std::move(contents->bytes), contents->version, {}};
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

void VaultStore::loadLegacyEntries(const Context& context, const FileContents& file,
                                   Session& session)
{
    const std::optional<JsonParser::RawMember> entries = file.member(QLatin1StringView("entries"));
    if (!entries)
        return;
    session.legacyFile = file.bytes;
    const QJsonValue value = JsonParser::parse(entries->value).value_or(QJsonValue());
    const QJsonArray array = value.toArray();
    if (value.isArray() &&
        std::all_of(array.begin(), array.end(), [](const QJsonValue& e) { return e.isObject(); }))
        convertLegacyEntries(context, array, session);
}

void VaultStore::convertLegacyEntries(const Context& context, const QJsonArray& entries,
                                      Session& session)
{
    const VaultCrypto crypto(*context.random);
    RecordCipher cipher(*context.random, session.masterKey);
    for (const QJsonValue element : entries) {
        const QJsonObject entry = element.toObject();
        const QJsonValue sealed = entry.value(QLatin1StringView("sealed"));
        std::optional<QJsonObject> opened;
        try {
            if (sealed.isString())
                opened = VaultJson::parseObject(
                    crypto.openString(sealed.toString(), session.masterKey).toUtf8());
        } catch (const VaultAuthError&) {
        }
        if (!opened)
            continue;
        const QJsonValue ownId = opened->value(QLatin1StringView("id"));
        const QJsonValue entryId = entry.value(QLatin1StringView("id"));
        const QString id = ownId.isString()     ? ownId.toString()
                           : entryId.isString() ? entryId.toString()
                                                : context.newId();
        const QString text = legacyText(*opened);
        if (text.isEmpty())
            continue;
        try {
            session.records.put(VaultCollection::notes, id,
                                StoredText(cipher.seal(bytesOf(utf8Of(noteRecord(id, text))))));
        } catch (const std::exception&) {
        }
    }
    session.converted = true;
}

VaultStore::ItemLists VaultStore::openItems(const VaultRecordMap& records, RecordCipher& cipher,
                                            OpenedItems& opened)
{
    ItemLists items;
    SecureBytes plaintext;
    readCollection(records, cipher, plaintext, VaultCollection::contacts,
                   &VaultRecordReaders::decodeContact, std::get<Opened<VaultContactItem>>(opened),
                   items.contacts);
    readCollection(records, cipher, plaintext, VaultCollection::promises,
                   &VaultRecordReaders::decodePromise, std::get<Opened<VaultPromiseItem>>(opened),
                   items.promises);
    readCollection(records, cipher, plaintext, VaultCollection::notes,
                   &VaultRecordReaders::decodeNote, std::get<Opened<VaultNoteItem>>(opened),
                   items.notes);
    readCollection(records, cipher, plaintext, VaultCollection::drafts,
                   &VaultRecordReaders::decodeDraft, std::get<Opened<VaultDraftItem>>(opened),
                   items.drafts);
    readCollection(records, cipher, plaintext, VaultCollection::audio,
                   &VaultRecordReaders::decodeAudio, std::get<Opened<VaultAudioItem>>(opened),
                   items.audios);

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(items.contacts.begin(), items.contacts.end(),
              [&](const VaultContactItem& a, const VaultContactItem& b) {
                  return collator.compare(a.name, b.name) < 0;
              });
    std::stable_partition(items.promises.begin(), items.promises.end(),
                          [](const VaultPromiseItem& p) { return !p.done; });
    return items;
}

void VaultStore::decodeItems()
{
    if (!m_masterKey)
        return;
    RecordCipher cipher(*m_env.crypto, *m_masterKey);
    publishItems(openItems(m_records, cipher, m_opened));
}

bool VaultStore::putRecord(const QString& collection, const QString& id, const QString& text)
{
    if (!isUnlocked())
        return false;
    StoredText stored;
    try {
        stored = StoredText(RecordCipher(*m_env.crypto, *m_masterKey).seal(bytesOf(utf8Of(text))));
    } catch (const std::exception&) {
        return false;
    }
    VaultRecordMap::Replaced replaced = m_records.put(collection, id, stored);
    if (!save()) {
        m_records.undo(collection, id, std::move(replaced));
        setError(couldNotSave);
        return false;
    }
    decodeItems();
    return true;
}

bool VaultStore::commitRecords(VaultRecordMap before, OpenedItems* opened)
{
    if (!save()) {
        m_records = std::move(before);
        setError(couldNotSave);
        return false;
    }
    if (opened) {
        auto takeIn = [](auto& into, auto& from) {
            for (auto& [id, entry] : from)
                into.insert_or_assign(id, std::move(entry));
        };
        takeIn(std::get<0>(m_opened), std::get<0>(*opened));
        takeIn(std::get<1>(m_opened), std::get<1>(*opened));
        takeIn(std::get<2>(m_opened), std::get<2>(*opened));
        takeIn(std::get<3>(m_opened), std::get<3>(*opened));
        takeIn(std::get<4>(m_opened), std::get<4>(*opened));
    }
    decodeItems();
    return true;
}

std::optional<QString> VaultStore::recordText(const QString& collection, const QString& id) const
{
    const StoredText* stored = m_masterKey ? m_records.find(collection, id) : nullptr;
    SecureBytes plaintext;
    if (!stored || !RecordCipher(*m_env.crypto, *m_masterKey).open(stored->view(), plaintext))
        return std::nullopt;
    return RecordCipher::openedText(plaintext);
}

bool VaultStore::deleteRecord(const QString& collection, const QString& id)
{
    if (!isUnlocked())
        return false;
    VaultRecordMap::Replaced removed{m_records.remove(collection, id), {}};
    if (!save()) {
        m_records.undo(collection, id, std::move(removed));
        setError(couldNotSave);
        return false;
    }
    decodeItems();
    return true;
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
    const bool done = VaultRecordReaders::decodePromise(utf8Of(*stored), id)->done;
    JsonText::set(*members, QStringLiteral("done"),
                  done ? QStringLiteral("false") : QStringLiteral("true"));
    return putRecord(VaultCollection::promises, id, JsonText::objectText(*members));
}

} // namespace ringlore
