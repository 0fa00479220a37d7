#include "vault/VaultRecordMap.h"

#include "vault/JsonParser.h"
#include "vault/JsonText.h"

#include <QStringList>
#include <set>
#include <variant>

namespace ringlore {

namespace {

void appendStored(QByteArray& out, const QByteArray& stored)
{
    out += '"';
    out += stored;
    out += '"';
}

} // namespace

VaultRecordMap VaultRecordMap::fromText(const std::optional<JsonParser::RawMember>& records)
{
    VaultRecordMap map;
    const std::optional<std::vector<JsonParser::RawMember>> collections =
        records ? JsonParser::objectMembers(*records) : std::nullopt;
    if (!collections)
        return map;
    // A repeated name counts once, with its last value, as JSON readers take it.
    for (const JsonParser::RawMember& collection : *collections) {
        const QString& name = collection.name;
        map.m_collections.erase(name);
        map.m_unread.remove(name);
        const std::optional<std::vector<JsonParser::RawMember>> members =
            JsonParser::objectMembers(collection);
        if (!members) {
            map.m_unread.insert(name, JsonParser::parse(collection.value).value_or(QJsonValue()));
            continue;
        }
        Collection records;
        QJsonObject unread;
        for (const auto& [id, record] : *members) {
            if (record.startsWith('"')) {
                // The text was checked with the file: the string's content as it stands.
                records[id] = record.sliced(1, record.size() - 2).toByteArray();
                unread.remove(id);
            } else {
                records.erase(id);
                unread.insert(id, JsonParser::parse(record).value_or(QJsonValue()));
            }
        }
        if (!records.empty())
            map.m_collections[name] = std::move(records);
        if (!unread.isEmpty())
            map.m_unread.insert(name, unread);
    }
    return map;
}

qsizetype VaultRecordMap::textSize() const
{
    qsizetype size = 0;
    for (const auto& [name, collection] : m_collections)
        for (const auto& [id, stored] : collection)
            size += id.size() + stored.size() + 16;
    return size;
}

void VaultRecordMap::appendText(QByteArray& out, int depth) const
{
    const QStringList unreadNames = m_unread.keys();
    std::set<QString> names(unreadNames.begin(), unreadNames.end());
    for (const auto& [name, collection] : m_collections)
        if (!collection.empty())
            names.insert(name);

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
                appendStored(out, stored);
            }
            collection.close();
            continue;
        }
        // Kept members go back beside the records, all in name order.
        std::map<QString, std::variant<const QByteArray*, QJsonValue>> members;
        for (auto member = kept.begin(); member != kept.end(); ++member)
            members.emplace(member.key(), member.value());
        if (found != m_collections.end())
            for (const auto& [id, stored] : found->second)
                members.insert_or_assign(id, &stored);
        for (const auto& [id, member] : members) {
            collection.member(id);
            if (const auto* stored = std::get_if<const QByteArray*>(&member))
                appendStored(out, **stored);
            else
                JsonText::appendValue(out, std::get<QJsonValue>(member), collection.valueDepth());
        }
        collection.close();
    }
    records.close();
}

const QByteArray* VaultRecordMap::find(const QString& collection, const QString& id) const
{
    const auto records = m_collections.find(collection);
    if (records == m_collections.end())
        return nullptr;
    const auto record = records->second.find(id);
    return record == records->second.end() ? nullptr : &record->second;
}

void VaultRecordMap::put(const QString& collection, const QString& id, const QByteArray& stored)
{
    m_collections[collection][id] = stored;
    // The record takes the place of a kept value under its id.
    const QJsonValue unread = m_unread.value(collection);
    if (unread.isObject() && unread.toObject().contains(id)) {
        QJsonObject rest = unread.toObject();
        rest.remove(id);
        if (rest.isEmpty())
            m_unread.remove(collection);
        else
            m_unread.insert(collection, rest);
    }
}

void VaultRecordMap::remove(const QString& collection, const QString& id)
{
    const auto records = m_collections.find(collection);
    if (records != m_collections.end())
        records->second.erase(id);
}

} // namespace ringlore
