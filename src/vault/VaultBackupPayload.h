#pragma once

#include "vault/CryptoBackend.h"
#include "vault/SecureBytes.h"
#include "vault/VaultItemLists.h"
#include "vault/VaultKdfParams.h"
#include "vault/VaultRecordMap.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ringlore {

// What an import merged.
struct VaultRestoreSummary {
    std::int64_t written = 0;     // records sealed and stored, a repeated id each time
    std::int64_t collections = 0; // payload collections that stored any

    bool operator==(const VaultRestoreSummary&) const = default;
};

// The payload of a backup file, {"collections": {name: [record, ...]}}, sealed in its
// envelope: made from the vault's records for an export, and read into sealed records for an
// import to merge. Records travel as their JSON text, so members this program does not read
// reach the other side exactly as they were written. The payload is built and read as UTF-8
// bytes, each stage let go once the next has taken it. The heavy part of the backups, run off
// the main thread; a copy goes to each task.
class VaultBackupPayload {
public:
    // The records an import seals, in payload order, with the items of those it opened.
    struct Merge {
        struct Record {
            QString collection;
            QString id;
            StoredText stored;
        };
        std::vector<Record> records;
        OpenedItems opened;
        VaultRestoreSummary summary;
        // VaultAuthError when the backup does not open or holds no payload; what else failed.
        std::exception_ptr failure;
    };

    // newId: ids for payload records without one.
    VaultBackupPayload(CryptoBackend& random, std::function<QString()> newId);

    // The backup file's bytes: every record that opens with the key, sealed under the secret
    // with the given cost; nothing, logged, when they could not be made.
    std::optional<QByteArray> sealBackup(SecureBytes key, VaultRecordMap records,
                                         VaultKdfParams kdf, QString secret) const;
    // The backup's records sealed with the key, to be merged by id. The file's bytes are let
    // go once the payload is decoded, and the opened payload once its records are sealed.
    std::shared_ptr<Merge> prepareImport(SecureBytes key, QByteArray backup, QString secret,
                                         bool isRecovery) const;

private:
    CryptoBackend* m_random;
    std::function<QString()> m_newId;
};

} // namespace ringlore
