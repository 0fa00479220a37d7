// Backup files from outside: the envelope and its cost, the recovery-key normaliser, and the
// merge of an opened payload into an unlocked vault. None may crash; an envelope that opens
// must hold what was sealed, and the merge must leave a vault that unlocks again.
#include "fakes/FakeSecretStore.h"
#include "fakes/FakeUserPresence.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultJson.h"
#include "vault/VaultStore.h"

#include <QTemporaryDir>
#include <cstdlib>

using namespace ringlore;

namespace {

const QString secret = QStringLiteral("fuzz secret");

// Opening runs Argon2id with the envelope's own cost; keep the accepted ones cheap.
bool isCheapEnvelope(const QString& text)
{
    const std::optional<QJsonObject> envelope = VaultJson::parseObject(text.toUtf8());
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

void openEnvelope(const VaultCrypto& crypto, const QString& text, bool isRecovery)
{
    if (!isCheapEnvelope(text))
        return;
    try {
        crypto.openBackupEnvelope(text, secret, isRecovery);
    } catch (const VaultAuthError&) {
    }
}

// The text as a payload, sealed and merged into a new vault, which must unlock again.
void mergePayload(const VaultCrypto& crypto, const QString& payload)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vault.json"));
    QFile::remove(path);
    VaultStore::Environment env;
    env.secrets = std::make_shared<test::FakeSecretStore>();
    env.presence = std::make_shared<test::FakeUserPresence>();
    VaultStore store(path, {8, 1, 1}, env);
    store.setup(secret, secret);
    if (store.isLocked())
        std::abort();
    const QString backup = crypto.makeBackupEnvelope(payload, secret, false, 8, 1, 1);
    try {
        store.importBackup(backup, secret, false);
    } catch (const VaultAuthError&) {
    }
    const QString exported = store.exportBackup(secret);
    store.lock();
    store.unlock(secret);
    if (store.isLocked())
        std::abort();
    store.importBackup(exported, secret, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses what the rest is.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));
    static const VaultCrypto crypto;
    switch (data[0] % 4) {
    case 0:
        openEnvelope(crypto, text, false);
        break;
    case 1:
        openEnvelope(crypto, text, true);
        checkNormaliser(text);
        break;
    case 2: {
        const QString payload = QStringLiteral("{\"collections\":") + text + u'}';
        const QString envelope = crypto.makeBackupEnvelope(payload, secret, false, 8, 1, 1);
        if (crypto.openBackupEnvelope(envelope, secret, false) != payload)
            std::abort();
        mergePayload(crypto, payload);
        break;
    }
    default:
        mergePayload(crypto, text);
        break;
    }
    return 0;
}
