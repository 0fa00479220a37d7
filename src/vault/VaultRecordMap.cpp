#include "vault/VaultRecordMap.h"

namespace ringlore {

VaultRecordMap VaultRecordMap::fromJson(const QJsonObject& records)
{
    VaultRecordMap map;
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (!it.value().isObject()) {
            map.m_unread.insert(it.key(), it.value());
            continue;
        }
        const QJsonObject collection = it.value().toObject();
        QJsonObject unread;
        for (auto record = collection.begin(); record != collection.end(); ++record) {
            if (record.value().isString())
                map.m_collections[it.key()][record.key()] = record.value().toString();
            else
                unread.insert(record.key(), record.value());
        }
        if (!unread.isEmpty())
            map.m_unread.insert(it.key(), unread);
    }
    return map;
}

QJsonObject VaultRecordMap::toJson() const
{
    QJsonObject records = m_unread;
    for (const auto& [name, collection] : m_collections) {
        if (collection.empty())
            continue;
        // Kept members go back beside the records; a kept value that is not an object
        // cannot hold records and gives way to them.
        const QJsonValue unread = m_unread.value(name);
        QJsonObject object = unread.isObject() ? unread.toObject() : QJsonObject();
        for (const auto& [id, sealedText] : collection)
            object.insert(id, sealedText);
        records.insert(name, object);
    }
    return records;
}

const QString* VaultRecordMap::find(const QString& collection, const QString& id) const
{
    const auto records = m_collections.find(collection);
    if (records == m_collections.end())
        return nullptr;
    const auto record = records->second.find(id);
    return record == records->second.end() ? nullptr : &record->second;
}

void VaultRecordMap::put(const QString& collection, const QString& id, const QString& sealedText)
{
    m_collections[collection][id] = sealedText;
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
