#pragma once

#include "vault/SecureBytes.h"
#include "vault/VaultFile.h"
#include "vault/VaultItemLists.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultRecordMap.h"

#include <QByteArray>
#include <optional>

namespace ringlore {

// An unlocked vault as read from its file, every record opened, for the store to take in.
struct VaultSession {
    SecureBytes masterKey;
    VaultKeyring keyring;
    VaultRecordMap records;
    OpenedItems opened;
    VaultItemLists items;
    // A file in the old format: copied beside the vault before the first write replaces it;
    // `converted` when its entries became records that the file is still to hold.
    std::optional<QByteArray> legacyFile;
    bool converted = false;
    std::optional<VaultFile::Version> fileVersion;
};

} // namespace ringlore
