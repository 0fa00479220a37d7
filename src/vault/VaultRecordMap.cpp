/*
 * Holds the vault's sealed records per collection as StoredText views into the file's bytes.
 * Alongside them, m_unread keeps every other JSON value found under "records" so a rewrite can put
 * it back. fromText builds both maps from the raw members, and appendText writes them back merged
 * in name order. put, remove and undo edit single records; each put or remove returns what it
 * displaced, so undo can restore it. apply runs a batch of edits, each checked by admits, and the
 * batch undo reverses them last to first.
 */
#include "vault/VaultRecordMap.h"

#include "platform/JsonParser.h"
#include "vault/JsonText.h"

#include <QStringList>
#include <cstring>
#include <set>
#include <variant>

namespace ringlore {

namespace {

// The stored text as a JSON string, written as it stands.
void appendStored(PieceText& out, const StoredText& stored)
{
    const QByteArrayView view = stored.view();
    // Long texts are referred to, not copied, so their bytes must stay alive as long as the pieces
    // do. The stored text is written as it stands, with no escaping.
    if (view.size() >= PieceText::shortPart) {
        out.text() += '"';
        out.refer(view);
        out.text() += '"';
        return;
    }
    // One growth of the text for the whole string: a vault holds many short records.
    QByteArray& text = out.text();
    const qsizetype at = text.size();
    // For example, a 3-byte text abc grows the text by 5 bytes, written as "abc".
    text.resize(at + view.size() + 2);
    char* write = text.data() + at;
    *write = '"';
    std::memcpy(write + 1, view.data(), std::size_t(view.size()));
    write[view.size() + 1] = '"';
}

} // namespace

VaultRecordMap VaultRecordMap::fromText(const QByteArray& file,
                                        const std::optional<JsonParser::RawMember>& records)
{
    VaultRecordMap map;
    const std::optional<std::vector<JsonParser::NestedMember>> collections =
        records ? JsonParser::nestedMembers(*records) : std::nullopt;
    if (!collections)
        return map;
    // A repeated name counts once, with its last value, as JSON readers take it.
    for (const auto& [collection, members] : *collections) {
        const QString& name = collection.name;
        // A repeated collection name discards what the earlier occurrence put into either map.
        map.m_collections.erase(name);
        map.m_unread.remove(name);
        // A collection whose value is not an object is kept whole, as one value.
        if (!members) {
            map.m_unread.insert(name, JsonParser::parse(collection.value).value_or(QJsonValue()));
            continue;
        }
        Collection records;
        QJsonObject unread;
        for (const auto& [id, record] : *members) {
            // The surrounding quotes are sliced off, so the raw member "xyz" is stored as the
            // three bytes xyz, still pointing into `file`. For a repeated id, the last one wins.
            if (record.startsWith('"')) {
                // The text was checked with the file: the string's content as it stands.
                // Ids come in order in a file this program wrote.
                records.insert_or_assign(records.end(), id,
                                         StoredText(file, record.sliced(1, record.size() - 2)));
                if (!unread.isEmpty())
                    unread.remove(id);
            } else {
                // A non-string value drops any earlier string record with the same id and is kept
                // instead.
                records.erase(id);
                unread.insert(id, JsonParser::parse(record).value_or(QJsonValue()));
            }
        }
        // A collection that yielded nothing lands in neither map, so appendText will not write its
        // name.
        if (!records.empty())
            map.m_collections[name] = std::move(records);
        if (!unread.isEmpty())
            map.m_unread.insert(name, unread);
    }
    return map;
}

void VaultRecordMap::appendText(PieceText& pieces, int depth) const
{
    // Room for the short parts at once: growing by each would copy them again and again.
    qsizetype room = 0;
    for (const auto& [name, collection] : m_collections)
        for (const auto& [id, stored] : collection)
            room += 2 * id.size() + 32 +
                    (stored.view().size() < PieceText::shortPart ? stored.view().size() : 0);
    pieces.text().reserve(pieces.text().size() + room);
    const QStringList unreadNames = m_unread.keys();
    // A std::set gives the union of names in sorted order. Collections emptied by remove appear
    // only if kept values name them.
    std::set<QString> names(unreadNames.begin(), unreadNames.end());
    for (const auto& [name, collection] : m_collections)
        if (!collection.empty())
            names.insert(name);

    QByteArray& out = pieces.text();
    JsonText::PrettyObject records(out, depth);
    for (const QString& name : names) {
        records.member(name);
        const QJsonValue unread = m_unread.value(name);
        const auto found = m_collections.find(name);
        // A kept value that is not an object cannot hold records and gives way to them.
        if (!unread.isObject() && (found == m_collections.end() || found->second.empty())) {
            JsonText::appendValue(out, unread, records.valueDepth());
            continue;
        }
        JsonText::PrettyObject collection(out, records.valueDepth());
        const QJsonObject kept = unread.toObject();
        if (kept.isEmpty()) {
            for (const auto& [id, stored] : found->second) {
                collection.member(id);
                appendStored(pieces, stored);
            }
            collection.close();
            continue;
        }
        // Kept members go back beside the records, all in name order.
        std::map<QString, std::variant<const StoredText*, QJsonValue>> members;
        for (auto member = kept.begin(); member != kept.end(); ++member)
            members.emplace(member.key(), member.value());
        if (found != m_collections.end())
            for (const auto& [id, stored] : found->second)
                members.insert_or_assign(id, &stored);
        for (const auto& [id, member] : members) {
            collection.member(id);
            if (const auto* stored = std::get_if<const StoredText*>(&member))
                appendStored(pieces, **stored);
            else
                JsonText::appendValue(out, std::get<QJsonValue>(member), collection.valueDepth());
        }
        collection.close();
    }
    records.close();
}

const StoredText* VaultRecordMap::find(const QString& collection, const QString& id) const
{
    const auto records = m_collections.find(collection);
    if (records == m_collections.end())
        return nullptr;
    const auto record = records->second.find(id);
    // Returns nullptr when either the collection or the id is missing. The pointer is valid only
    // until the map is next changed.
    return record == records->second.end() ? nullptr : &record->second;
}

VaultRecordMap::Replaced VaultRecordMap::put(const QString& collection, const QString& id,
                                             const StoredText& stored)
{
    Replaced replaced;
    // operator[] creates the collection if it is absent; an existing record's text is saved in
    // `stored` before it is overwritten.
    const auto [record, added] = m_collections[collection].try_emplace(id);
    if (!added)
        replaced.stored = record->second;
    record->second = stored;
    // The record takes the place of a kept value under its id.
    const QJsonValue unread = m_unread.value(collection);
    // A kept value under the same id moves into `replaced.kept`. When it was the last one, the
    // collection's entry leaves m_unread.
    if (unread.isObject() && unread.toObject().contains(id)) {
        QJsonObject rest = unread.toObject();
        replaced.kept = rest.take(id);
        if (rest.isEmpty())
            m_unread.remove(collection);
        else
            m_unread.insert(collection, rest);
    }
    return replaced;
}

std::optional<StoredText> VaultRecordMap::remove(const QString& collection, const QString& id)
{
    const auto records = m_collections.find(collection);
    if (records == m_collections.end())
        return std::nullopt;
    const auto record = records->second.find(id);
    if (record == records->second.end())
        return std::nullopt;
    StoredText removed = std::move(record->second);
    // The collection stays in the map even when it becomes empty.
    records->second.erase(record);
    return removed;
}

void VaultRecordMap::undo(const QString& collection, const QString& id, Replaced replaced)
{
    // Undo restores the previous text, or erases a record that put had added and drops a
    // collection left empty by that. Then it puts back any kept value that put displaced.
    if (replaced.stored) {
        m_collections[collection][id] = std::move(*replaced.stored);
    } else if (const auto records = m_collections.find(collection);
               records != m_collections.end()) {
        records->second.erase(id);
        if (records->second.empty())
            m_collections.erase(records);
    }
    if (!replaced.kept.isUndefined()) {
        QJsonObject kept = m_unread.value(collection).toObject();
        kept.insert(id, replaced.kept);
        m_unread.insert(collection, kept);
    }
}

bool VaultRecordMap::admits(const Edit& edit) const
{
    // Without `madeFrom` the edit is always admitted. With it, the edit must have been made from
    // the current state.
    if (!edit.madeFrom)
        return true;
    const StoredText* standing = find(edit.collection, edit.id);
    // No standing record: the edit is admitted when it expected none or when it is a removal. For
    // example, removing an already-removed record passes.
    if (!standing)
        return !*edit.madeFrom || !edit.stored;
    // A standing record admits the edit only when the expected text is set and equals it.
    return *edit.madeFrom && **edit.madeFrom == *standing;
}

std::vector<std::optional<VaultRecordMap::Replaced>>
VaultRecordMap::apply(const std::vector<Edit>& edits)
{
    std::vector<std::optional<Replaced>> replaced;
    replaced.reserve(edits.size());
    for (const Edit& edit : edits) {
        // A rejected edit leaves an empty slot, so the results stay index-aligned with `edits`. A
        // removal of a missing record yields a Replaced with no `stored`.
        if (!admits(edit))
            replaced.emplace_back();
        else if (edit.stored)
            replaced.emplace_back(put(edit.collection, edit.id, *edit.stored));
        else
            replaced.emplace_back(Replaced{remove(edit.collection, edit.id), {}});
    }
    return replaced;
}

void VaultRecordMap::undo(const std::vector<Edit>& edits,
                          std::vector<std::optional<Replaced>> replaced)
{
    // Edits are undone last to first, so several edits to one id unwind in order. Empty slots from
    // rejected edits are skipped; `replaced` needs at least as many slots as `edits`.
    for (std::size_t i = edits.size(); i-- > 0;)
        if (replaced[i])
            undo(edits[i].collection, edits[i].id, std::move(*replaced[i]));
}

} // namespace ringlore
