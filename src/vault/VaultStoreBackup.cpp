// Backup export and import of VaultStore. Records travel as their JSON text, so members
// this program does not read reach the other side exactly as they were written.
#include "vault/JsonText.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultStore.h"

#include <QStringList>
#include <algorithm>

namespace ringlore {

namespace {

using Members = std::vector<JsonText::Member>;

bool isObjectText(const QString& text)
{
    return text.startsWith(u'{');
}

// The id of a payload record: its "id" when that is a non-empty string.
std::optional<QString> ownId(const Members& record)
{
    const JsonText::Member* id = JsonText::find(record, u"id");
    std::optional<QString> text = id ? JsonText::stringValue(id->value) : std::nullopt;
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// Whether a later member has the same name: readers take the last one.
bool isHidden(const Members& members, std::size_t index)
{
    return std::any_of(members.begin() + qsizetype(index) + 1, members.end(),
                       [&](const JsonText::Member& m) { return m.name == members[index].name; });
}

} // namespace

QString VaultStore::exportBackup(const QString& secret) const
{
    if (!isUnlocked() || !m_keyring)
        throw VaultAuthError();
    QStringList collections;
    for (const auto& [name, records] : m_records.collections()) {
        QStringList objects;
        for (const auto& [id, sealedText] : records) {
            const std::optional<QString> text = recordText(name, id);
            const std::optional<Members> members =
                text ? JsonText::objectMembers(*text) : std::nullopt;
            if (members)
                objects.append(JsonText::objectText(*members));
        }
        if (!objects.isEmpty())
            collections.append(JsonText::quote(name) + QStringLiteral(":[") + objects.join(u',') +
                               u']');
    }
    const QString payload =
        QStringLiteral("{\"collections\":{") + collections.join(u',') + QStringLiteral("}}");
    const VaultKdfParams& kdf = m_keyring->kdf;
    return m_crypto.makeBackupEnvelope(payload, secret, false, kdf.memoryKiB, kdf.iterations,
                                       kdf.parallelism);
}

VaultStore::RestoreSummary VaultStore::importBackup(const QString& backupText,
                                                    const QString& secret, bool isRecovery)
{
    if (!isUnlocked())
        throw VaultAuthError();
    const QString payload = m_crypto.openBackupEnvelope(backupText, secret, isRecovery);
    const std::optional<Members> top = JsonText::objectMembers(payload);
    const JsonText::Member* collectionsMember =
        top ? JsonText::find(*top, u"collections") : nullptr;
    const std::optional<Members> collections =
        collectionsMember && isObjectText(collectionsMember->value)
            ? JsonText::objectMembers(collectionsMember->value)
            : std::nullopt;
    if (!collections)
        throw VaultAuthError();

    VaultRecordMap before = m_records;
    RestoreSummary summary;
    for (std::size_t i = 0; i < collections->size(); ++i) {
        const JsonText::Member& collection = (*collections)[i];
        const std::optional<std::vector<QString>> elements =
            JsonText::arrayElements(collection.value);
        if (isHidden(*collections, i) || !elements ||
            !std::all_of(elements->begin(), elements->end(), isObjectText))
            continue;
        std::int64_t stored = 0;
        for (const QString& element : *elements) {
            std::optional<Members> record = JsonText::objectMembers(element);
            if (!record)
                continue;
            const std::optional<QString> own = ownId(*record);
            const QString id = own ? *own : newId();
            JsonText::set(*record, QStringLiteral("id"), JsonText::quote(id));
            try {
                m_records.put(collection.name, id,
                              m_crypto.sealString(JsonText::objectText(*record), *m_masterKey));
            } catch (const std::exception&) {
                continue;
            }
            ++stored;
        }
        if (stored > 0) {
            summary.written += stored;
            ++summary.collections;
        }
    }
    if (!commitRecords(std::move(before)))
        throw VaultSaveError();
    return summary;
}

} // namespace ringlore
