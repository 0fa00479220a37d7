// The vault file and the record operations of VaultStore.
#include "vault/JsonText.h"
#include "vault/VaultFileFormat.h"
#include "vault/VaultLog.h"
#include "vault/VaultRecordReaders.h"
#include "vault/VaultRecordText.h"
#include "vault/VaultStore.h"

namespace ringlore {

namespace {

const QString couldNotSave = QStringLiteral("Could not save vault");
const QString notConfirmed =
    QStringLiteral("Saved, but the disk did not confirm it: a power cut could undo this change.");

// The file holds the change, confirmed or not.
bool inFile(VaultFile::Outcome outcome)
{
    return outcome == VaultFile::Outcome::written || outcome == VaultFile::Outcome::unconfirmed;
}

QByteArray utf8Of(const QString& text)
{
    return text.toUtf8();
}

} // namespace

VaultFile::Outcome VaultStore::save()
{
    if (!m_keyring)
        return VaultFile::Outcome::failed;
    if (m_legacyFile) {
        // The old file holds entries that the new one no longer carries.
        if (!m_file.keepLegacyCopy(*m_legacyFile))
            return VaultFile::Outcome::failed;
        m_legacyFile.reset();
    }
    const VaultFile::Outcome outcome =
        m_file.write(VaultFileFormat::fileText(*m_keyring, m_records), m_fileVersion);
    if (outcome == VaultFile::Outcome::unconfirmed)
        setWarning(notConfirmed);
    else if (outcome == VaultFile::Outcome::written && m_warning)
        setWarning(std::nullopt);
    return outcome;
}

void VaultStore::decodeItems()
{
    if (!m_masterKey)
        return;
    RecordCipher cipher(*m_env.crypto, *m_masterKey);
    publishItems(VaultItemLists::openItems(m_records, cipher, m_opened));
}

bool VaultStore::putRecord(const QString& collection, const QString& id, const QString& text)
{
    if (!isUnlocked())
        return false;
    StoredText stored;
    try {
        stored = StoredText(RecordCipher(*m_env.crypto, *m_masterKey).seal(bytesOf(utf8Of(text))));
    } catch (const std::exception& e) {
        qCWarning(lcVault, "A record was not sealed: %s", e.what());
        return false;
    }
    VaultRecordMap::Replaced replaced = m_records.put(collection, id, stored);
    if (!inFile(save())) {
        m_records.undo(collection, id, std::move(replaced));
        setError(couldNotSave);
        return false;
    }
    decodeItems();
    return true;
}

bool VaultStore::commitRecords(VaultRecordMap before, OpenedItems* opened)
{
    if (!inFile(save())) {
        m_records = std::move(before);
        setError(couldNotSave);
        return false;
    }
    if (opened) {
        auto takeIn = [](auto& into, auto& from) {
            for (auto& [id, entry] : from)
                into.insert_or_assign(id, std::move(entry));
        };
        takeIn(std::get<0>(m_opened), std::get<0>(*opened));
        takeIn(std::get<1>(m_opened), std::get<1>(*opened));
        takeIn(std::get<2>(m_opened), std::get<2>(*opened));
        takeIn(std::get<3>(m_opened), std::get<3>(*opened));
        takeIn(std::get<4>(m_opened), std::get<4>(*opened));
    }
    decodeItems();
    return true;
}

std::optional<QString> VaultStore::recordText(const QString& collection, const QString& id) const
{
    const StoredText* stored = m_masterKey ? m_records.find(collection, id) : nullptr;
    SecureBytes plaintext;
    if (!stored || !RecordCipher(*m_env.crypto, *m_masterKey).open(stored->view(), plaintext))
        return std::nullopt;
    return RecordCipher::openedText(plaintext);
}

bool VaultStore::deleteRecord(const QString& collection, const QString& id)
{
    if (!isUnlocked())
        return false;
    VaultRecordMap::Replaced removed{m_records.remove(collection, id), {}};
    if (!inFile(save())) {
        m_records.undo(collection, id, std::move(removed));
        setError(couldNotSave);
        return false;
    }
    decodeItems();
    return true;
}

bool VaultStore::addNote(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString id = newId();
    return putRecord(VaultCollection::notes, id, VaultRecordText::note(id, trimmed));
}

bool VaultStore::addPromise(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString id = newId();
    return putRecord(
        VaultCollection::promises, id,
        VaultRecordText::built({{QLatin1StringView("id"), JsonText::quote(id)},
                                {QLatin1StringView("text"), JsonText::quote(trimmed)},
                                {QLatin1StringView("done"), QStringLiteral("false")}}));
}

bool VaultStore::addContact(const QString& name, const QString& phone)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString id = newId();
    return putRecord(
        VaultCollection::contacts, id,
        VaultRecordText::built({{QLatin1StringView("id"), JsonText::quote(id)},
                                {QLatin1StringView("name"), JsonText::quote(trimmed)},
                                {QLatin1StringView("phone"), JsonText::quote(phone)}}));
}

bool VaultStore::updateNote(const QString& id, const QString& text)
{
    const std::optional<QString> stored = recordText(VaultCollection::notes, id);
    std::optional<std::vector<JsonText::Member>> members =
        stored ? JsonText::objectMembers(*stored) : std::nullopt;
    if (!members)
        return false;
    JsonText::set(*members, QStringLiteral("text"), JsonText::quote(text));
    return putRecord(VaultCollection::notes, id, JsonText::objectText(*members));
}

bool VaultStore::togglePromise(const QString& id)
{
    const std::optional<QString> stored = recordText(VaultCollection::promises, id);
    std::optional<std::vector<JsonText::Member>> members =
        stored ? JsonText::objectMembers(*stored) : std::nullopt;
    if (!members)
        return false;
    const bool done = VaultRecordReaders::decodePromise(utf8Of(*stored), id)->done;
    JsonText::set(*members, QStringLiteral("done"),
                  done ? QStringLiteral("false") : QStringLiteral("true"));
    return putRecord(VaultCollection::promises, id, JsonText::objectText(*members));
}

} // namespace ringlore
