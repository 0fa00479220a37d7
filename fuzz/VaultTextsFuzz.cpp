// The vault's readers of outside text: strict Base64, sealed record texts, keyring texts and
// record objects. None may crash, and whatever strict Base64 accepts must be canonical.
#include "vault/Base64.h"
#include "vault/VaultAuthError.h"
#include "vault/VaultCrypto.h"
#include "vault/VaultRecordReaders.h"

#include <cstdlib>

using namespace ringlore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<QByteArray> decoded = Base64::decodeStrict(text)) {
        if (Base64::encode(*decoded) != text)
            std::abort();
    }

    static const VaultCrypto crypto;
    static const SecureBytes key(32, 0x42);
    try {
        crypto.openString(text, key);
    } catch (const VaultAuthError&) {
    }
    try {
        const VaultKeyring keyring = VaultCrypto::decodeKeyring(text);
        // The derivation refuses out-of-range costs before any work; keep accepted ones cheap.
        if (keyring.kdf.isAccepted() && keyring.kdf.memoryKiB <= 64)
            crypto.unwrapWithPassphrase(keyring, QStringLiteral("passphrase"));
    } catch (const VaultAuthError&) {
    }

    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString recordId = QStringLiteral("R");
    VaultRecordReaders::decodeNote(bytes, recordId);
    VaultRecordReaders::decodeContact(bytes, recordId);
    VaultRecordReaders::decodePromise(bytes, recordId);
    VaultRecordReaders::decodeDraft(bytes, recordId);
    VaultRecordReaders::decodeAudio(bytes, recordId);
    return 0;
}
