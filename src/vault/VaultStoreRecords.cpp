// The vault file and the record operations of VaultStore.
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

template <typename Item, typename Reader>
void readCollection(const VaultRecordMap& records, const VaultCrypto& crypto, ByteView key,
                    QLatin1StringView collection, Reader read, std::vector<Item>& items)
{
    const auto found = records.collections().find(QString(collection));
    if (found == records.collections().end())
        return;
    for (const auto& [id, sealedText] : found->second) {
        QString text;
        try {
            text = crypto.openString(sealedText, key);
        } catch (const VaultAuthError&) {
            continue;
        }
        if (std::optional<Item> item = read(text, id))
            items.push_back(std::move(*item));
    }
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
    const QJsonObject file{
        {QStringLiteral("v"), 1},
        {QStringLiteral("keyring"), VaultCrypto::encodeKeyring(*m_keyring)},
        {QStringLiteral("records"), m_records.toJson()},
    };
    return m_file.write(QJsonDocument(file).toJson(QJsonDocument::Indented));
}

std::optional<VaultStore::FileContents> VaultStore::readFile() const
{
    std::optional<QByteArray> bytes = m_file.read();
    if (!bytes)
        return std::nullopt;
    std::optional<QJsonObject> object = VaultJson::parseObject(*bytes);
    if (!object)
        return std::nullopt;
    return FileContents{std::move(*bytes), std::move(*object)};
}

VaultKeyring VaultStore::readKeyring(const QJsonObject& file)
{
    const QJsonValue keyring = file.value(QLatin1StringView("keyring"));
    if (!keyring.isString())
        throw VaultAuthError();
    return VaultCrypto::decodeKeyring(keyring.toString());
}

void VaultStore::loadRecords(const FileContents& file)
{
    m_records =
        VaultRecordMap::fromJson(file.object.value(QLatin1StringView("records")).toObject());
    m_legacyFile.reset();
    const QJsonValue entries = file.object.value(QLatin1StringView("entries"));
    if (entries.isUndefined())
        return;
    m_legacyFile = file.bytes;
    const QJsonArray array = entries.toArray();
    if (entries.isArray() &&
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
                   &VaultRecordReaders::decodeContact, contacts);
    readCollection(m_records, m_crypto, key, VaultCollection::promises,
                   &VaultRecordReaders::decodePromise, promises);
    readCollection(m_records, m_crypto, key, VaultCollection::notes,
                   &VaultRecordReaders::decodeNote, notes);
    readCollection(m_records, m_crypto, key, VaultCollection::drafts,
                   &VaultRecordReaders::decodeDraft, drafts);
    readCollection(m_records, m_crypto, key, VaultCollection::audio,
                   &VaultRecordReaders::decodeAudio, audios);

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
