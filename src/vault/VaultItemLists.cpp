/*
 * Opens the sealed records of five collections into item lists, reusing a per-id cache whose
 * entries remember the stored text they were decoded from. readCollection walks a collection's
 * records and its cache together in ascending id order, in a single merge pass. The pass drops
 * cache entries whose records are gone and opens only records that are new or whose stored text
 * changed. addUnopened reports which records such a pass would open, without decrypting anything.
 * openItems runs the merge for every collection, then sorts contacts by name and moves unfinished
 * promises ahead of finished ones.
 */
#include "vault/VaultItemLists.h"

#include "vault/VaultRecordReaders.h"

#include <QCollator>
#include <algorithm>

namespace ringlore {

namespace {

// The items of one collection, walking the records and the opened items both in id order.
template <typename Item, typename Reader>
void readCollection(const VaultRecordMap& records, RecordCipher& cipher, SecureBytes& plaintext,
                    QLatin1StringView collection, Reader read, OpenedRecords<Item>& opened,
                    std::vector<Item>& items)
{
    const auto found = records.collections().find(QString(collection));
    // A collection absent from the map empties its cache and adds no items.
    if (found == records.collections().end()) {
        opened.clear();
        return;
    }
    items.reserve(found->second.size());
    auto entry = opened.begin();
    for (const auto& [id, stored] : found->second) {
        // Cache ids below the current record id have no record any more. For example, with cache
        // {a,b,c} and records {b,c}, entry a is erased here.
        while (entry != opened.end() && entry->first < id)
            entry = opened.erase(entry); // its record is gone
        const bool known = entry != opened.end() && entry->first == id;
        // A record is decrypted only when it is new or its stored text differs from the cached
        // one. A failed open or a failed decode caches nullopt, so an unreadable record is not
        // retried until its text changes.
        if (!known || !(entry->second.first == stored)) {
            if (known)
                entry->second.first = stored;
            else
                entry = opened.emplace_hint(entry, id, std::pair(stored, std::optional<Item>()));
            entry->second.second = cipher.open(stored.view(), plaintext)
                                       ? read(RecordCipher::bytesView(plaintext), id)
                                       : std::nullopt;
        }
        // Records that failed keep a cache entry but contribute no item.
        if (entry->second.second)
            items.push_back(*entry->second.second);
        ++entry;
    }
    // Anything left in the cache has an id beyond the last record, so it is removed.
    opened.erase(entry, opened.end());
}

template <typename Item>
void addUnopened(const VaultRecordMap& records, QLatin1StringView collection,
                 const OpenedRecords<Item>& opened, VaultRecordMap& unopened)
{
    const auto found = records.collections().find(QString(collection));
    if (found == records.collections().end())
        return;
    for (const auto& [id, stored] : found->second) {
        const auto entry = opened.find(id);
        // Records with no cache entry or a different stored text are reported. A cached failure
        // whose text is unchanged counts as opened and is not reported.
        if (entry == opened.end() || !(entry->second.first == stored))
            unopened.put(QString(collection), id, stored);
    }
}

} // namespace

VaultRecordMap VaultItemLists::unopened(const VaultRecordMap& records, const OpenedItems& opened)
{
    VaultRecordMap unopened;
    addUnopened(records, VaultCollection::contacts, std::get<0>(opened), unopened);
    addUnopened(records, VaultCollection::promises, std::get<1>(opened), unopened);
    addUnopened(records, VaultCollection::notes, std::get<2>(opened), unopened);
    addUnopened(records, VaultCollection::drafts, std::get<3>(opened), unopened);
    addUnopened(records, VaultCollection::audio, std::get<4>(opened), unopened);
    return unopened;
}

VaultItemLists VaultItemLists::openItems(const VaultRecordMap& records, RecordCipher& cipher,
                                         OpenedItems& opened)
{
    VaultItemLists items;
    // One plaintext buffer is reused for every record in every collection.
    SecureBytes plaintext;
    readCollection(records, cipher, plaintext, VaultCollection::contacts,
                   &VaultRecordReaders::decodeContact,
                   std::get<OpenedRecords<VaultContactItem>>(opened), items.contacts);
    readCollection(records, cipher, plaintext, VaultCollection::promises,
                   &VaultRecordReaders::decodePromise,
                   std::get<OpenedRecords<VaultPromiseItem>>(opened), items.promises);
    readCollection(records, cipher, plaintext, VaultCollection::notes,
                   &VaultRecordReaders::decodeNote, std::get<OpenedRecords<VaultNoteItem>>(opened),
                   items.notes);
    readCollection(records, cipher, plaintext, VaultCollection::drafts,
                   &VaultRecordReaders::decodeDraft,
                   std::get<OpenedRecords<VaultDraftItem>>(opened), items.drafts);
    readCollection(records, cipher, plaintext, VaultCollection::audio,
                   &VaultRecordReaders::decodeAudio,
                   std::get<OpenedRecords<VaultAudioItem>>(opened), items.audios);

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // std::sort is not stable, so contacts whose names compare equal may come out in any order.
    // The collator uses the default locale.
    std::sort(items.contacts.begin(), items.contacts.end(),
              [&](const VaultContactItem& a, const VaultContactItem& b) {
                  return collator.compare(a.name, b.name) < 0;
              });
    // Undone promises come first, and each group keeps its id order from the merge.
    std::stable_partition(items.promises.begin(), items.promises.end(),
                          [](const VaultPromiseItem& p) { return !p.done; });
    return items;
}

} // namespace ringlore
