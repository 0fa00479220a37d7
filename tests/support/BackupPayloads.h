#pragma once

#include "vault/RecordCipher.h"
#include "vault/SecureBytes.h"

#include <QString>

namespace ringlore::test {

// A backup's payload as the bytes a backup seals: given as they are, or as a text's UTF-8.
inline SecureBytes payloadBytes(QByteArrayView bytes)
{
    SecureBytes payload;
    append(payload, bytes);
    return payload;
}

inline SecureBytes payloadBytes(const QString& text)
{
    return payloadBytes(QByteArrayView(text.toUtf8()));
}

// An opened payload as text.
inline QString payloadText(const SecureBytes& bytes)
{
    return QString::fromUtf8(RecordCipher::bytesView(bytes));
}

} // namespace ringlore::test
