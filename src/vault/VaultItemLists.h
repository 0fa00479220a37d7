#pragma once

#include "vault/RecordCipher.h"
#include "vault/VaultItems.h"
#include "vault/VaultRecordMap.h"

#include <QString>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace ringlore {

// By record id: the stored sealed text a record had when it was last opened, and its item.
template <typename Item>
using OpenedRecords = std::map<QString, std::pair<StoredText, std::optional<Item>>>;
using OpenedItems = std::tuple<OpenedRecords<VaultContactItem>, OpenedRecords<VaultPromiseItem>,
                               OpenedRecords<VaultNoteItem>, OpenedRecords<VaultDraftItem>,
                               OpenedRecords<VaultAudioItem>>;

// The items of the five collections, as the store publishes them.
struct VaultItemLists {
    std::vector<VaultContactItem> contacts;
    std::vector<VaultNoteItem> notes;
    std::vector<VaultPromiseItem> promises;
    std::vector<VaultDraftItem> drafts;
    std::vector<VaultAudioItem> audios;

    // Opens the records into items: contacts by name ignoring case, open promises first.
    // `opened` is updated in place: a record whose stored text is the one it had when it was
    // last opened keeps the item it gave then, and only new or changed records are opened.
    static VaultItemLists openItems(const VaultRecordMap& records, RecordCipher& cipher,
                                    OpenedItems& opened);
    // The records of the five collections that openItems would open: new, or changed since
    // they were opened.
    static VaultRecordMap unopened(const VaultRecordMap& records, const OpenedItems& opened);
};

} // namespace ringlore
