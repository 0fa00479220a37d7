#pragma once

#include "vault/SealedBox.h"
#include "vault/VaultKdfParams.h"

#include <QByteArray>

namespace ringlore {

// The vault master key sealed twice: under the key derived from the passphrase and under
// the key derived from the recovery key. Salt and box lengths are checked when it is used.
struct VaultKeyring {
    VaultKdfParams kdf;
    QByteArray passphraseSalt;
    QByteArray recoverySalt;
    SealedBox vmkByPassphrase;
    SealedBox vmkByRecovery;

    bool operator==(const VaultKeyring&) const = default;
};

} // namespace ringlore
