#pragma once

#include "platform/JsonParser.h"
#include "vault/CryptoBackend.h"
#include "vault/PieceText.h"
#include "vault/VaultFile.h"
#include "vault/VaultKeyring.h"
#include "vault/VaultRecordMap.h"
#include "vault/VaultSession.h"

#include <QByteArray>
#include <QJsonArray>
#include <QLatin1StringView>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace ringlore {

// The vault file's text: the object {"keyring", "records", "v": 1}, and the older form whose
// notes were "entries" sealed one by one with the master key. Touches nothing but the file.
class VaultFileFormat {
public:
    // The file read whole, with its top-level members as views into its bytes.
    struct Contents {
        QByteArray bytes;
        VaultFile::Version version;
        std::vector<JsonParser::RawMember> members;

        // The last member of that name (the one JSON readers take).
        std::optional<JsonParser::RawMember> member(QLatin1StringView name) const;
    };

    using Read = std::variant<Contents, VaultFile::Problem>;

    // The file, or why it cannot be read: damaged when it is not a JSON object.
    static Read readFile(const VaultFile& file);
    // The same for what was read from the file at `path`.
    static Read parse(VaultFile::Read read, const QString& path);
    // Throws VaultAuthError when the file holds no keyring that can be read.
    static VaultKeyring readKeyring(const Contents& file);
    static VaultRecordMap readRecords(const Contents& file);
    // Whether the file is in the old form: it has entries, which a write drops.
    static bool isLegacy(const Contents& file);
    // The old form's entries; empty when there are none or they are not an array.
    static QJsonArray legacyEntries(const Contents& file);
    // When the file is in the old form, keeps it as the session's legacy file and, when its
    // entries are objects, files each one that opens with the session's master key as a note
    // (its own "id", else the entry's, else a new one).
    static void loadLegacyEntries(const Contents& file, CryptoBackend& random,
                                  const std::function<QString()>& newId, VaultSession& session);

    // The file's text: pretty, members in name order; it refers to the records where they
    // stand, so they must outlive it.
    static PieceText fileText(const VaultKeyring& keyring, const VaultRecordMap& records);
};

} // namespace ringlore
