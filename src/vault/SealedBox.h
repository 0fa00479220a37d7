#pragma once

#include <QByteArray>

namespace ringlore {

// One AES-256-GCM result: the nonce (12 bytes when made here) and the ciphertext followed
// by the 16-byte tag.
struct SealedBox {
    QByteArray nonce;
    QByteArray cipherText;

    bool operator==(const SealedBox&) const = default;
};

} // namespace ringlore
