// Backup files from outside: the envelope and its cost, the recovery-key normaliser, and the
// merge of an opened payload into a vault. None may crash; an envelope that opens must hold
// what was sealed, and the merge must leave a vault that opens again and exports a backup
// that merges again.
#include "vault/VaultAuthError.h"
#include "vault/VaultBackupPayload.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultFileFormat.h"
#include "vault/VaultJson.h"
#include "vault/VaultSessionOpener.h"
#include "vault/VaultWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <chrono>
#include <cstdlib>

using namespace ringlore;

namespace {

const QString secret = QStringLiteral("fuzz secret");

// Opening runs Argon2id with the envelope's own cost; keep the accepted ones cheap.
bool isCheapEnvelope(const QByteArray& bytes)
{
    const std::optional<QJsonObject> envelope = VaultJson::parseObject(bytes);
    if (!envelope)
        return true;
    const VaultKdfParams kdf =
        VaultCrypto::decodeKdf(envelope->value(QLatin1StringView("kdf")).toObject());
    return !kdf.isAccepted() || (kdf.memoryKiB <= 64 && kdf.iterations == 1);
}

void checkNormaliser(const QString& text)
{
    const QString normalized = VaultCrypto::normalizeRecoveryKey(text);
    for (const QChar c : normalized)
        if (c.unicode() > 127 ||
            VaultCrypto::recoveryAlphabet.find(char(c.unicode())) == std::string_view::npos)
            std::abort();
    if (VaultCrypto::normalizeRecoveryKey(normalized) != normalized)
        std::abort();
}

void openEnvelope(const VaultCrypto& crypto, const QByteArray& bytes, bool isRecovery)
{
    if (!isCheapEnvelope(bytes))
        return;
    try {
        crypto.openBackupEnvelope(bytes, secret, isRecovery);
    } catch (const VaultAuthError&) {
    }
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Puts the merge's records into the map, as the store does; false when the backup was
// refused. Any other failure escapes, and the fuzzer reports it.
bool applyMerge(const VaultBackupPayload::Merge& merge, VaultRecordMap& records)
{
    if (merge.failure) {
        try {
            std::rethrow_exception(merge.failure);
        } catch (const VaultAuthError&) {
            return false;
        }
    }
    for (const VaultBackupPayload::Merge::Record& record : merge.records)
        records.put(record.collection, record.id, record.stored);
    return true;
}

SecureBytes secureCopy(const QByteArray& bytes)
{
    SecureBytes copy;
    append(copy, bytes);
    return copy;
}

// Every record of the map, as edits that add it.
VaultWriter::Edits editsOf(const VaultRecordMap& records)
{
    VaultWriter::Edits edits;
    for (const auto& [collection, stored] : records.collections())
        for (const auto& [id, record] : stored)
            edits.push_back({collection, id, record, std::nullopt});
    return edits;
}

// The bytes as a payload, sealed and merged into a new vault, written as the store writes it,
// which must open again.
void mergePayload(const VaultCrypto& crypto, const QByteArray& payload)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vault.json"));
    QFile::remove(path);
    const auto writer = std::make_shared<VaultWriter>(path);
    const std::chrono::seconds wait(5);
    const VaultKdfParams kdf{8, 1, 1};
    const VaultSessionOpener opener(writer, CryptoBackend::system(), newId, nullptr, nullptr);
    const VaultBackupPayload backups(CryptoBackend::system(), newId);
    const std::shared_ptr<NewVaultKeys> keys = opener.makeKeys(secret, kdf);
    if (!keys)
        std::abort();
    VaultRecordMap records;
    const QByteArray backup =
        crypto.makeBackupEnvelope(secureCopy(payload), secret, false, 8, 1, 1);
    applyMerge(*backups.prepareImport(keys->masterKey, backup, secret, false), records);
    if (writer->create(1, keys->keyring, wait).takeResult().status !=
            VaultWriter::Status::written ||
        !writer->change(1, keys->keyring, editsOf(records), wait).takeResult().kept())
        std::abort();

    const std::shared_ptr<VaultSession> session =
        opener.openSession(VaultSessionOpener::Secret::Passphrase, secret).session;
    if (!session)
        std::abort();
    const std::optional<QByteArray> exported =
        backups.sealBackup(session->masterKey, session->records, kdf, secret);
    if (!exported ||
        !applyMerge(*backups.prepareImport(session->masterKey, *exported, secret, false),
                    session->records))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses what the rest is.
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    const QString text = QString::fromUtf8(bytes);
    static const VaultCrypto crypto;
    switch (data[0] % 4) {
    case 0:
        openEnvelope(crypto, bytes, false);
        break;
    case 1:
        openEnvelope(crypto, bytes, true);
        checkNormaliser(text);
        break;
    case 2: {
        const QByteArray payload = "{\"collections\":" + bytes + '}';
        const QByteArray envelope =
            crypto.makeBackupEnvelope(secureCopy(payload), secret, false, 8, 1, 1);
        if (toByteArray(crypto.openBackupEnvelope(envelope, secret, false)) != payload)
            std::abort();
        mergePayload(crypto, payload);
        break;
    }
    default:
        mergePayload(crypto, bytes);
        break;
    }
    return 0;
}
