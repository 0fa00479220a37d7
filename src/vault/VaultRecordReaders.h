#pragma once

#include "vault/VaultItems.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <array>
#include <optional>

namespace ringlore {

// Readers that turn the opened text of one record (UTF-8 JSON) into an item. Each returns
// nothing when the text is not a JSON object and otherwise always an item: records written
// by the phone app may lack keys or hold values of other types, which read as defaults. The
// id is the record's "id" when that is a non-empty string, else the record id it is filed
// under.
class VaultRecordReaders {
public:
    static std::optional<VaultNoteItem> decodeNote(QByteArrayView text, const QString& recordId);
    static std::optional<VaultContactItem> decodeContact(QByteArrayView text,
                                                         const QString& recordId);
    static std::optional<VaultPromiseItem> decodePromise(QByteArrayView text,
                                                         const QString& recordId);
    static std::optional<VaultDraftItem> decodeDraft(QByteArrayView text, const QString& recordId);
    static std::optional<VaultAudioItem> decodeAudio(QByteArrayView text, const QString& recordId);

    // The id, the texts under secondKey and "personRef", and the text under fourthKey.
    static std::optional<std::array<QString, 4>> decodeItemFields(QByteArrayView text,
                                                                  const QString& recordId,
                                                                  QLatin1StringView secondKey,
                                                                  QLatin1StringView fourthKey);
};

} // namespace ringlore
